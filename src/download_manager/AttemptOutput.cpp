#include "download_manager/AttemptOutput.h"

#include "engine/ProcessRunner.h"

#include <algorithm>

namespace {

constexpr int kTailLines = 8;

bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The first "<number>%" in a line, as the leftmost match of (\d+(?:\.\d+)?)% would find it.
std::optional<double> findPercentage(const QString &line) {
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

const QString AttemptOutput::preparingTitle = QStringLiteral("Preparing...");

AttemptOutput::AttemptOutput(QString downloadsDir)
    : m_downloadsDir(std::move(downloadsDir)) {}

AttemptOutput::Reading AttemptOutput::read(const QString &rawLine) {
    const QString line = stripAnsi(rawLine);
    if (line.isEmpty())
        return {};
    m_tail.append(line);
    if (m_tail.size() > kTailLines)
        m_tail.removeFirst();

    Reading reading;
    reading.isOutput = true;
    if (const auto percent = findPercentage(line)) {
        reading.status = line;
        reading.progress = std::clamp(*percent / 100.0, 0.0, 1.0);
    } else if (line.contains(u"Destination:") || line.contains(u"Merging formats")) {
        reading.status = line;
    } else if (line.startsWith(m_downloadsDir)) {
        m_filePath = line;
    } else if (line.startsWith(u"http://") || line.startsWith(u"https://")) {
        m_thumbnail = line;
    } else if (!line.startsWith(u'[') && line.size() >= 3) {
        m_title = line;
    }
    return reading;
}

QString AttemptOutput::failureText(int exitCode) const {
    if (m_tail.isEmpty())
        return QStringLiteral("Engine exited with code ") + QString::number(exitCode);
    return m_tail.join(u'\n');
}
