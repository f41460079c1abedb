#pragma once

#include <QString>

// The one definition of white space in the app: that of ECMAScript regular expressions (tab,
// line feed, vertical tab, form feed, carriage return, space, no-break space, the Unicode space
// separators, line and paragraph separators, and the byte order mark).
namespace WhiteSpace {

bool isSpace(char16_t c);
// The text without white space at either end.
QString trimmed(const QString &text);
// A regular-expression character class matching one white-space character, to use where "\s"
// would otherwise be written.
const QString &pattern();

} // namespace WhiteSpace
