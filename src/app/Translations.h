#pragma once

#include <QLocale>
#include <QString>

// The language the app speaks. Picks the language from VIDLARK_LANGUAGE (a name such as "de" or
// "en_GB") or else the system's, installs Vidlark's catalogue for it from the resources and Qt's
// own catalogue when one is installed, and makes it the default locale, so numbers, sizes and
// dates follow it too. A language without a catalogue shows the English texts; English itself
// needs none, its texts are the sources'. Without any language (the C locale), the app speaks and
// writes numbers and dates as in US English.
namespace Translations {

// Installs the catalogues of the user's language; call before any text is made. Returns the
// locale chosen.
QLocale install();
// Installs the catalogues of the given language in place of those installed before.
QLocale install(const QLocale &locale);

} // namespace Translations
