/*
 * Turns each raw line of one attempt's output into a Reading and keeps what the attempt has
 * learned across calls: the last eight cleaned lines, the file path, title and thumbnail from the
 * engine's prefixed print lines, and flags for a missing ffmpeg or a failed postprocessing step.
 * Lines are tested in a fixed order, so a prefixed print line is never taken as progress even when
 * it holds a percent sign.
 */
#include "download_manager/AttemptOutput.h"

#include "engine/ProcessRunner.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// How many cleaned lines failureText joins; read drops the oldest one when a ninth arrives.
constexpr int kTailLines = 8;

const QString kFilePrefix = QStringLiteral("VIDLARK_FILE:");
const QString kTitlePrefix = QStringLiteral("VIDLARK_TITLE:");
const QString kThumbnailPrefix = QStringLiteral("VIDLARK_THUMBNAIL:");

bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The first "<number>%" in a line, as the leftmost match of (\d+(?:\.\d+)?)% would find it.
std::optional<double> findPercentage(const QString &line) {
    // Scans for each '%', walks left over digits, then, if a dot with a digit before it precedes
    // them, over that integer part too: in "at 12.5% of" the '%' at index 7 gives start 6, then 3,
    // and "12.5" parses to 12.5. A '%' with no digit right before it, as in "100 %", is skipped.
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (line.at(i) != u'%')
            continue;
        qsizetype start = i;
        while (start > 0 && isAsciiDigit(line.at(start - 1)))
            --start;
        if (start == i)
            continue;
        if (start >= 2 && line.at(start - 1) == u'.' && isAsciiDigit(line.at(start - 2))) {
            qsizetype intStart = start - 1;
            while (intStart > 0 && isAsciiDigit(line.at(intStart - 1)))
                --intStart;
            start = intStart;
        }
        bool ok = false;
        const double value = QStringView(line).mid(start, i - start).toDouble(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

} // namespace

// Each template prints at the after_move stage, so the path is the file's final place; the
// prefixes are the same constants that read matches.
QStringList AttemptOutput::printTemplates() {
    return {QStringLiteral("after_move:") + kFilePrefix + QStringLiteral("%(filepath)s"),
            QStringLiteral("after_move:") + kTitlePrefix + QStringLiteral("%(title)s"),
            QStringLiteral("after_move:") + kThumbnailPrefix + QStringLiteral("%(thumbnail)s")};
}

AttemptOutput::Reading AttemptOutput::read(const QString &rawLine) {
    const QString line = stripAnsi(rawLine);
    // A line that is blank once cleaned returns a default Reading, with isOutput false, and is not
    // kept in the tail.
    if (line.isEmpty())
        return {};
    m_tail.append(line);
    if (m_tail.size() > kTailLines)
        m_tail.removeFirst();

    Reading reading;
    reading.isOutput = true;
    // The prefixed lines are checked before the percentage test, so a title such as "100% live" is
    // stored as the title, not shown as progress.
    if (line.startsWith(kFilePrefix)) {
        m_filePath = line.mid(kFilePrefix.size());
    } else if (line.startsWith(kTitlePrefix)) {
        const QString title = line.mid(kTitlePrefix.size()).trimmed();
        // A title shorter than three characters is ignored and the earlier title stays.
        if (title.size() >= 3)
            m_title = title;
    } else if (line.startsWith(kThumbnailPrefix)) {
        const QString thumbnail = line.mid(kThumbnailPrefix.size()).trimmed();
        // Only a web address is taken as the thumbnail; anything else leaves the earlier value.
        if (thumbnail.startsWith(u"http://") || thumbnail.startsWith(u"https://"))
            m_thumbnail = thumbnail;
    } else if (const auto percent = findPercentage(line)) {
        reading.status = line;
        // "45.3%" gives progress 0.453; a value above 100 is clamped to 1.
        reading.progress = std::clamp(*percent / 100.0, 0.0, 1.0);
    } else if (line.contains(u"Destination:") || line.contains(u"Merging formats")) {
        reading.status = line;
    } else if (line.contains(u"ffmpeg is not installed") ||
               line.contains(u"ffmpeg not found", Qt::CaseInsensitive)) {
        // Once set, these flags stay set; nothing in this class clears them.
        m_missingFfmpeg = true;
    } else if (line.startsWith(u"ERROR: Postprocessing:")) {
        m_postprocessingFailed = true;
    }
    return reading;
}

QString AttemptOutput::failureText(int exitCode) const {
    if (m_tail.isEmpty())
        return QCoreApplication::translate("AttemptOutput", "Engine exited with code %1")
            .arg(exitCode);
    return m_tail.join(u'\n');
}
