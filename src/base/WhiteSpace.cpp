/*
 * Tests and trims white space one UTF-16 unit at a time, and gives the same set as a
 * regular-expression class, so code and patterns agree on one definition.
 */
#include "base/WhiteSpace.h"

bool WhiteSpace::isSpace(char16_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // The range U+2000 to U+200A covers the remaining space separators; every unit not listed
        // above or in it is not space.
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString WhiteSpace::trimmed(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    // Both loops stop where start meets end, so empty or all-space text gives an empty string.
    while (start < end && isSpace(text.at(start).unicode()))
        ++start;
    while (end > start && isSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(start, end - start);
}

const QString &WhiteSpace::pattern() {
    static const QString characterClass = QStringLiteral(
        R"([\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F})"
        R"(\x{3000}\x{FEFF}])");
    return characterClass;
}
