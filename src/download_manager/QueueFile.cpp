/*
 * Keeps the unfinished download jobs and their requests in a JSON array file. The Snapshot
 * callback supplies the jobs and requests at save time. A HistoryWriter encodes and writes them on
 * a worker thread. saveSoon() gathers changes into one save per event-loop turn, and saveLast()
 * freezes saving and awaits a final write. load() reads the file at start and moves a file it
 * cannot read aside.
 */
#include "download_manager/QueueFile.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "download_manager/HistoryWriter.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonValue optionalText(const std::optional<QString> &text) {
    // Writes null rather than dropping the key; optionalTextOf() reads null back as nullopt.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

Failure formatFailure(const QString &what) {
    return Failure(QStringLiteral("The queue file is not valid: ") + what, FailureKind::Format);
}

QString requiredText(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    // A missing key, a non-string or an empty string each fail the whole file.
    if (!value.isString() || value.toString().isEmpty())
        throw formatFailure(QStringLiteral("a job has no ") + key);
    return value.toString();
}

std::optional<QString> optionalTextOf(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

} // namespace

QByteArray encodeQueue(const JobList &jobs, const QHash<QString, DownloadRequest> &requests) {
    QJsonArray array;
    for (const DownloadJob &job : jobs) {
        const auto request = requests.constFind(job.id);
        // Only unfinished jobs that still have a request are written.
        if (!job.isUnfinished() || request == requests.constEnd())
            continue;
        // The options' keys sit beside the job's own ones.
        QJsonObject object = request->options.toJson();
        const QJsonObject fields{
            {QStringLiteral("id"), job.id},
            {QStringLiteral("url"), request->url},
            {QStringLiteral("title"), optionalText(job.title)},
            {QStringLiteral("thumbnail"), job.thumbnail},
            {QStringLiteral("state"), jobStateText(job.state)},
            {QStringLiteral("progress"), job.progress},
            {QStringLiteral("error"), optionalText(job.error)},
        };
        // Inserted after the options, so a job field wins over an option of the same key.
        for (auto field = fields.begin(); field != fields.end(); ++field)
            object.insert(field.key(), field.value());
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QueuedJobs decodeQueue(const QByteArray &content) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        throw formatFailure(error.errorString());
    if (!document.isArray())
        throw formatFailure(QStringLiteral("it is not a list of jobs"));
    QueuedJobs jobs;
    // One bad job throws, so the file is taken whole or not at all.
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            throw formatFailure(QStringLiteral("a job is not an object"));
        const QJsonObject object = value.toObject();
        const std::optional<JobState> state = jobStateFromText(object.value(u"state").toString());
        if (!state)
            throw formatFailure(QStringLiteral("a job has no known state"));
        const QString id = requiredText(object, QStringLiteral("id"));
        // The id names a folder inside the downloads folder: nothing that could leave it.
        if (id.contains(u'/') || id.contains(u'\\') || id.startsWith(u'.'))
            throw formatFailure(QStringLiteral("a job's id is not a folder name"));
        const QString url = requiredText(object, QStringLiteral("url"));
        const DownloadOptions options = DownloadOptions::fromJson(object);
        // A missing progress reads as 0, and a value outside 0..1 is clamped, e.g. 1.7 becomes 1.
        // A missing thumbnail becomes empty text.
        jobs.append(QueuedJob{
            .job =
                DownloadJob{.id = id,
                            .state = *state,
                            .url = url,
                            .title = optionalTextOf(object, QStringLiteral("title")),
                            .thumbnail = object.value(u"thumbnail").toString(),
                            .progress = std::clamp(object.value(u"progress").toDouble(), 0.0, 1.0),
                            .error = optionalTextOf(object, QStringLiteral("error"))},
            .request = DownloadRequest{.url = url, .options = options}});
    }
    return jobs;
}

QueueFile::QueueFile(Snapshot snapshot, QObject *parent)
    : QObject(parent)
    , m_snapshot(std::move(snapshot))
    , m_writer(new HistoryWriter(this)) {
    // A single-shot 0 ms timer fires once after the current event-loop turn, however many changes
    // came in it.
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &QueueFile::save);
}

void QueueFile::setFile(const QString &path) {
    // An empty path turns saving off: save(), saveSoon() and saveLast() return at once.
    m_file = path;
}

QueueFile::Loaded QueueFile::load() {
    if (!QFileInfo::exists(m_file))
        return {};
    QString why;
    QFile file(m_file);
    if (file.open(QIODevice::ReadOnly)) {
        try {
            // Only a Failure becomes a message here; any other exception reaches the caller.
            return {decodeQueue(file.readAll()), {}};
        } catch (const Failure &failure) {
            why = failure.message();
        }
    } else {
        why = file.errorString();
    }
    // Closed before the rename, so this object no longer holds the file open.
    file.close();
    qCInfo(lcDownloads) << "the queue file could not be read:" << why;
    // Kept aside for whoever wants to look at it; the queue starts empty.
    const QString aside = m_file + QStringLiteral(".unreadable");
    // QFile::rename does not replace an existing file, so an older copy kept aside is removed
    // first.
    QFile::remove(aside);
    QFile::rename(m_file, aside);
    return {{},
            //: %1 is the name the unreadable file was kept under.
            QCoreApplication::translate("QueueFile",
                                        "The download queue could not be read; it starts empty. "
                                        "The unreadable file was kept as %1.")
                .arg(QFileInfo(aside).fileName())};
}

void QueueFile::saveSoon() {
    // A timer that is already running is left alone, so a burst of changes does not push the save
    // back.
    if (!m_frozen && !m_file.isEmpty() && !m_soon.isActive())
        m_soon.start();
}

void QueueFile::save() {
    if (m_frozen || m_file.isEmpty())
        return;
    // The snapshot is taken now on this thread; only the encoding runs later, on the worker.
    auto [jobs, requests] = m_snapshot();
    // Encoded on the writer's thread: a long queue never holds up the window.
    std::function<QByteArray()> content = [jobs = std::move(jobs), requests = std::move(requests)] {
        return encodeQueue(jobs, requests);
    };
    // A failure is only logged: the next change writes the whole queue again.
    m_writer->post(m_file, std::move(content));
}

QCoro::Task<QString> QueueFile::saveLast() {
    if (m_frozen || m_file.isEmpty())
        co_return QString();
    // Once frozen, save() and saveSoon() do nothing, so this write holds the final queue; a second
    // saveLast() returns empty text at once.
    m_frozen = true;
    m_soon.stop();
    auto [jobs, requests] = m_snapshot();
    std::function<QByteArray()> content = [jobs = std::move(jobs), requests = std::move(requests)] {
        return encodeQueue(jobs, requests);
    };
    try {
        // If a posted write has not started yet, this content replaces it in the same batch.
        co_await m_writer->write(m_file, std::move(content));
    } catch (...) {
        // The error text is returned rather than thrown.
        co_return errorText(std::current_exception());
    }
    co_return QString();
}
