#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A point in time with microsecond precision, held either as local time or as UTC.
struct Instant {
    qint64 microsSinceEpoch = 0;
    bool utc = false;

    static Instant now();
    // ISO 8601 without zone for local times, with a final "Z" for UTC; milliseconds always,
    // microseconds only when they are not zero.
    QString toIsoString() const;
    // Accepts dates with or without time, fractional seconds and zone; none when unparsable.
    static std::optional<Instant> parseIso(const QString &text);
    bool operator==(const Instant &) const = default;
};

// The states of a job: waiting for a free engine slot, running while attempts are made
// (automatic retries included), paused by the user (its engine stopped, its partial download
// kept for resuming), cancelling while the user's cancel stops its engine, completed once its
// file is in the downloads folder, failed when every attempt failed, cancelled once the user's
// cancel has stopped it.
enum class JobState { Waiting, Running, Paused, Cancelling, Completed, Failed, Cancelled };
// The state's name in JSON and to the views: "waiting", "running", "paused", "cancelling",
// "completed", "failed" or "cancelled".
QString jobStateText(JobState state);
// The state of that name; none for a name that is not one.
std::optional<JobState> jobStateFromText(const QString &text);

struct JobChanges {
    std::optional<JobState> state;
    std::optional<QString> title;
    std::optional<QString> thumbnail;
    std::optional<double> progress;
    std::optional<QString> outputFile;
    std::optional<QString> error;
};

// One download in the queue. Immutable by convention: a change is a changed copy. Made with
// named fields: DownloadJob{.id = ..., .url = ..., .status = ...}.
struct DownloadJob {
    QString id;
    JobState state = JobState::Running;
    QString url;
    // None until the engine has named the media.
    std::optional<QString> title;
    QString thumbnail;
    double progress = 0.0;
    QString status;
    std::optional<QString> outputFile;
    std::optional<QString> error;

    // The title shown while the engine has not named the media yet.
    static const QString preparingTitle;
    // The status of a job while its engine is being stopped, and the error of a job that the
    // user cancelled.
    static const QString cancellingStatus;
    static const QString cancelledError;
    // The status of a paused job.
    static const QString pausedStatus;

    QString shownTitle() const { return title.value_or(preparingTitle); }
    // The job's fixed texts (these statuses and errors, and those marked with
    // QT_TRANSLATE_NOOP("DownloadJob", ...)) are kept as they are written, in English, and shown
    // in the user's language. A text that is not one of them (an engine line, a title) is shown
    // as it is.
    static QString shownText(const QString &text);
    // Whether an engine run of the job may still be under way.
    bool isActive() const { return state == JobState::Running || state == JobState::Cancelling; }
    // A running or waiting job whose cancellation has not been asked for yet.
    bool isCancellable() const { return state == JobState::Running || state == JobState::Waiting; }
    // A running or waiting job can be paused; a paused one resumed.
    bool isPausable() const { return isCancellable(); }
    bool isResumable() const { return state == JobState::Paused; }
    // A job that ended without its file: it can be retried or cleared.
    bool hasFailed() const { return state == JobState::Failed || state == JobState::Cancelled; }
    // A job that can be taken off the queue (with its partial download).
    bool isClearable() const { return hasFailed() || state == JobState::Paused; }
    // A job the queue keeps for a later run of the app: every one that has not completed.
    bool isUnfinished() const { return state != JobState::Completed; }

    DownloadJob withChanges(const QString &newStatus, const JobChanges &changes) const;
    // The nine keys in their fixed order, compact.
    QByteArray toJson() const;
    bool operator==(const DownloadJob &) const = default;
};

// One completed download, as stored in history.json.
struct HistoryEntry {
    QString jobId;
    QString title;
    QString thumbnail;
    QString outputFile;
    qint64 filesize = 0;
    Instant completedAt;
    // The folder the file was downloaded into, which Delete stays inside; empty for the built-in
    // downloads folder (entries written before a folder could be chosen have none).
    QString folder;

    // "folder" is written only when it is set.
    QByteArray toJson() const;
    // Tolerant reader; throws a Failure when "filesize" holds something other than a number.
    static HistoryEntry fromJson(const QJsonObject &object);
    bool operator==(const HistoryEntry &) const = default;
};

using JobList = QList<DownloadJob>;
using HistoryList = QList<HistoryEntry>;

// The whole history as one compact JSON array, entries in list order.
QByteArray encodeHistory(const HistoryList &history);
// Parses history.json content; throws a Failure naming the problem.
HistoryList decodeHistory(const QByteArray &content);

Q_DECLARE_METATYPE(DownloadJob)
Q_DECLARE_METATYPE(HistoryEntry)
