#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// The catalogues installed, kept for as long as the app runs or until the next install.
std::unique_ptr<QTranslator> &ownCatalogue() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator> &qtCatalogue() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

void replace(std::unique_ptr<QTranslator> &slot, std::unique_ptr<QTranslator> next) {
    if (slot)
        QCoreApplication::removeTranslator(slot.get());
    slot = std::move(next);
    if (slot)
        QCoreApplication::installTranslator(slot.get());
}

} // namespace

namespace Translations {

QLocale install() {
    const QString chosen = qEnvironmentVariable("VIDLARK_LANGUAGE").trimmed();
    const QLocale locale = chosen.isEmpty() ? QLocale::system() : QLocale(chosen);
    // No language at all (the C locale, or a name Qt does not know): English, as in the sources.
    return install(locale.language() == QLocale::C
                       ? QLocale(QLocale::English, QLocale::UnitedStates)
                       : locale);
}

QLocale install(const QLocale &locale) {
    QLocale::setDefault(locale);

    auto own = std::make_unique<QTranslator>();
    if (!own->load(locale, QStringLiteral("vidlark"), QStringLiteral("_"),
                   QStringLiteral(":/i18n")))
        own.reset();
    // Qt's texts (the text fields' edit menu, standard dialogs) only where Vidlark itself speaks
    // the language, so that a window never mixes two languages.
    auto qt = std::make_unique<QTranslator>();
    if (!own || !qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qt.reset();
    replace(ownCatalogue(), std::move(own));
    replace(qtCatalogue(), std::move(qt));
    return locale;
}

} // namespace Translations
