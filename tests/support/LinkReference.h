#pragma once

#include "links/LinkExtractor.h"

#include <QRegularExpression>

// The link candidate pattern run by a backtracking engine, with "\s" spelled out as the white
// space the scanner understands: the reference that findLinkCandidates() must agree with.
inline const QRegularExpression &referenceLinkPattern() {
    static const QRegularExpression pattern = [] {
        QString source = linkPattern;
        source.replace(QStringLiteral("\\s"),
                       QStringLiteral("\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}"
                                      "\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}"));
        return QRegularExpression(source, QRegularExpression::CaseInsensitiveOption);
    }();
    return pattern;
}

// The [start, end) spans the reference pattern matches, left to right.
inline QList<std::pair<qsizetype, qsizetype>> referenceLinkSpans(const QString &text) {
    QList<std::pair<qsizetype, qsizetype>> spans;
    auto it = referenceLinkPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        spans.append({match.capturedStart(), match.capturedEnd()});
    }
    return spans;
}
