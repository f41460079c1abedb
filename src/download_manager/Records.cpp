/*
 * Converts the download records to and from text: job states to fixed lowercase names and back,
 * instants to ISO 8601 text and back, and jobs and history entries to compact JSON through
 * JsonWriter. History is read back through QJsonDocument, forgiving on missing fields but throwing
 * a Failure for structural faults. Job changes are made by copying.
 */
#include "download_manager/Records.h"

#include "base/Failure.h"
#include "base/JsonText.h"
#include "base/JsonWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>
#include <limits>

namespace {

// Divides rounding toward negative infinity, where C++ truncates toward zero. For a = -1500 and b
// = 1000, a / b is -1, the remainder -500 is non-zero and the signs differ, so the result is -2.
// This keeps toIsoString's leftover microseconds between 0 and 999 for times before the epoch.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// An absent value is written as null, so the key is present either way.
void writeOptional(JsonWriter &out, const std::optional<QString> &value) {
    if (value)
        out.string(*value);
    else
        out.null();
}

// The system's time zone, read once per thread. Converting through it is far cheaper than
// through the C library's local time, which looks at the zone file again for every call: a
// history of 10,000 entries would take a tenth of a second more to read and to write.
const QTimeZone &localZone() {
    thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

} // namespace

// Running is returned after the switch, so any value outside the listed cases also gives
// "running".
QString jobStateText(JobState state) {
    switch (state) {
    case JobState::Waiting:
        return QStringLiteral("waiting");
    case JobState::Running:
        break;
    case JobState::Paused:
        return QStringLiteral("paused");
    case JobState::Cancelling:
        return QStringLiteral("cancelling");
    case JobState::Completed:
        return QStringLiteral("completed");
    case JobState::Failed:
        return QStringLiteral("failed");
    case JobState::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QStringLiteral("running");
}

// Compares the text with each state's name in turn, so only the exact lowercase names that
// jobStateText writes are accepted. "Running" gives none.
std::optional<JobState> jobStateFromText(const QString &text) {
    for (const JobState state :
         {JobState::Waiting, JobState::Running, JobState::Paused, JobState::Cancelling,
          JobState::Completed, JobState::Failed, JobState::Cancelled}) {
        if (jobStateText(state) == text)
            return state;
    }
    return std::nullopt;
}

Instant Instant::now() {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return Instant{micros, false};
}

QString Instant::toIsoString() const {
    // Splits the value into whole milliseconds for QDateTime and a remainder of 0 to 999
    // microseconds. For example, 1,234,567 gives 1234 ms and 567.
    const qint64 millis = floorDiv(microsSinceEpoch, 1000);
    const qint64 micros = microsSinceEpoch - millis * 1000;
    const QDateTime dt = utc ? QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC)
                             : QDateTime::fromMSecsSinceEpoch(millis, localZone());
    QString text = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The remainder is padded to three digits, so 5 µs prints as "005" and the fraction reads six
    // digits in all.
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    if (utc)
        text += u'Z';
    return text;
}

std::optional<Instant> Instant::parseIso(const QString &text) {
    // The pattern takes a signed year of four to six digits and optional separators. It then takes
    // an optional time from the hour on, a fraction after "." or ",", and either "Z"/"z" or a sign
    // with hours and optional minutes.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)?)"
        R"(\s?(?:(Z|z)|([+-])(\d\d)(?::?(\d\d))?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Missing parts capture as empty and toInt turns them into 0, so a date with no time means
    // midnight.
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // The fraction is cut to six digits and padded with zeros on the right. "5" becomes 500000 µs
    // and "1234567" becomes 123456.
    const QString fraction = m.captured(7).left(6).leftJustified(6, u'0');
    const qint64 fractionMicros = m.captured(7).isEmpty() ? 0 : fraction.toLongLong();
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // A "Z" or a numeric offset makes the instant UTC. Without a zone, the time is read in the
    // local zone and stays local.
    const bool zoned = !m.captured(8).isEmpty() || !m.captured(9).isEmpty();
    QDateTime dt = zoned ? QDateTime(date, time, Qt::UTC) : QDateTime(date, time, localZone());
    if (!dt.isValid())
        return std::nullopt;
    // Only times whose microseconds fit in 64 bits (about 292,000 years either way).
    constexpr qint64 maxMillis = std::numeric_limits<qint64>::max() / 1000 - 1000 * 86400 * 2;
    // The bound keeps two days of milliseconds in hand. It is checked before the offset and the
    // fraction are added.
    if (dt.toMSecsSinceEpoch() > maxMillis || dt.toMSecsSinceEpoch() < -maxMillis)
        return std::nullopt;
    // The offset is subtracted to reach UTC. "+02:00" gives 7200 seconds and moves the time back
    // two hours, and "-05" moves it forward five.
    if (!m.captured(9).isEmpty()) {
        const int offset = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
        dt = dt.addSecs(m.captured(9) == u"+" ? -offset : offset);
    }
    return Instant{dt.toMSecsSinceEpoch() * 1000 + fractionMicros, zoned};
}

// QT_TRANSLATE_NOOP only marks the text for the "DownloadJob" context. The stored value stays
// English and shownText translates it for display.
const QString DownloadJob::preparingTitle =
    QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Preparing..."));
const QString DownloadJob::cancellingStatus =
    QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Cancelling..."));
const QString DownloadJob::cancelledError =
    QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Cancelled"));
const QString DownloadJob::pausedStatus =
    QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Paused"));

// QCoreApplication::translate returns the text unchanged when it has no translation, so engine
// lines and titles pass through as they are.
QString DownloadJob::shownText(const QString &text) {
    if (text.isEmpty())
        return text;
    return QCoreApplication::translate("DownloadJob", text.toUtf8().constData());
}

// The status is always replaced. Each other field changes only when its optional is set, so
// outputFile and error can be set here but never cleared.
DownloadJob DownloadJob::withChanges(const QString &newStatus, const JobChanges &changes) const {
    DownloadJob copy = *this;
    copy.status = newStatus;
    if (changes.state)
        copy.state = *changes.state;
    if (changes.title)
        copy.title = *changes.title;
    if (changes.thumbnail)
        copy.thumbnail = *changes.thumbnail;
    if (changes.progress)
        copy.progress = *changes.progress;
    if (changes.outputFile)
        copy.outputFile = changes.outputFile;
    if (changes.error)
        copy.error = changes.error;
    return copy;
}

// The title is written through shownTitle, so a job without a title is stored with the English
// preparing text.
QByteArray DownloadJob::toJson() const {
    JsonWriter out;
    out.beginObject();
    out.key(u"id").string(id);
    out.key(u"state").string(jobStateText(state));
    out.key(u"url").string(url);
    out.key(u"title").string(shownTitle());
    out.key(u"thumbnail").string(thumbnail);
    out.key(u"progress").number(progress);
    out.key(u"status").string(status);
    out.key(u"outputFile");
    writeOptional(out, outputFile);
    out.key(u"error");
    writeOptional(out, error);
    out.endObject();
    return out.take();
}

QByteArray HistoryEntry::toJson() const {
    JsonWriter out;
    out.beginObject();
    out.key(u"jobId").string(jobId);
    out.key(u"title").string(title);
    out.key(u"thumbnail").string(thumbnail);
    out.key(u"outputFile").string(outputFile);
    out.key(u"filesize").number(filesize);
    out.key(u"completedAt").string(completedAt.toIsoString());
    if (!folder.isEmpty())
        out.key(u"folder").string(folder);
    out.endObject();
    return out.take();
}

HistoryEntry HistoryEntry::fromJson(const QJsonObject &object) {
    // Reads the key as text, then the snake_case fallback key when one is given. When neither
    // holds text, the given default is used.
    auto text = [&object](QStringView key, QStringView fallbackKey,
                          const QString &missing) -> QString {
        const auto found = JsonText::optionalText(object.value(key));
        if (found)
            return *found;
        if (!fallbackKey.isEmpty()) {
            const auto other = JsonText::optionalText(object.value(fallbackKey));
            if (other)
                return *other;
        }
        return missing;
    };

    HistoryEntry entry;
    entry.jobId = text(u"jobId", u"job_id", {});
    entry.title = text(u"title", {}, QStringLiteral("Untitled"));
    entry.thumbnail = text(u"thumbnail", {}, {});
    entry.outputFile = text(u"outputFile", u"output_file", {});

    const QJsonValue size = object.value(u"filesize");
    // A number becomes wholeNumber's result, or 0 when that gives none. An absent or null size
    // stays 0, and any other value fails the whole read.
    if (size.isDouble())
        entry.filesize = JsonText::wholeNumber(size.toDouble()).value_or(0); // too large: unknown
    else if (!size.isUndefined() && !size.isNull())
        throw Failure(QStringLiteral("history entry has a \"filesize\" that is not a number: ") +
                          JsonText::text(size),
                      FailureKind::Type);

    const QString completed = text(u"completedAt", u"completed_at", {});
    // A missing or unparsable time becomes the moment of reading.
    entry.completedAt = Instant::parseIso(completed).value_or(Instant::now());
    entry.folder = text(u"folder", {}, {});
    return entry;
}

QByteArray encodeHistory(const HistoryList &history) {
    JsonWriter out;
    out.beginArray();
    for (const HistoryEntry &entry : history)
        out.raw(entry.toJson());
    out.endArray();
    return out.take();
}

// A single fault fails the whole file: invalid JSON (reported with its byte offset), a top level
// that is not an array, an element that is not an object, or a non-numeric filesize. An empty
// array gives an empty list.
HistoryList decodeHistory(const QByteArray &content) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Failure(QStringLiteral("history.json is not valid JSON: ") +
                          parseError.errorString() + QStringLiteral(" at offset ") +
                          QString::number(parseError.offset),
                      FailureKind::Format);
    if (!document.isArray())
        throw Failure(QStringLiteral("history.json does not hold a JSON array"), FailureKind::Type);
    HistoryList history;
    const QJsonArray array = document.array();
    history.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            throw Failure(QStringLiteral("history.json holds an entry that is not an object: ") +
                              JsonText::text(element),
                          FailureKind::Type);
        history.append(HistoryEntry::fromJson(element.toObject()));
    }
    return history;
}
