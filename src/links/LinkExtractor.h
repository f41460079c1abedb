#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The candidate pattern that finds links in pasted text, as the reference for extractLinks().
// extractLinks() finds exactly the same matches without backtracking, in time linear in the
// text; "\s" in this pattern means the white space of ECMAScript regular expressions.
extern const QString linkPattern;

// Every link in the text, normalised, in order of first appearance, without repeats.
QStringList extractLinks(const QString &text);

// The link one candidate stands for, or none when it is not a usable http(s) link.
std::optional<QString> normaliseLink(const QString &candidate);

// The [start, end) spans of the candidate matches, left to right; exposed for tests.
QList<std::pair<qsizetype, qsizetype>> findLinkCandidates(QStringView text);

// A URI's text form as the parser recomposes it, without the scheme's default port.
QString recomposeUrl(const class QUrl &url);
