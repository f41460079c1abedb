#include "app/Application.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QStyleHints>
#include <QtQml/QQmlExtensionPlugin>

void setUpApplication() {
    QGuiApplication::setApplicationName(QStringLiteral("Vidlark"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vidlark"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VIDLARK_VERSION));
    // Lets the desktop match the window to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.vidlark.Vidlark"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Vidlark/assets/ic_launcher.png")));
    // Tab reaches every control, buttons too, also where the platform's default reaches only the
    // text fields (macOS).
    QGuiApplication::styleHints()->setTabFocusBehavior(Qt::TabFocusAllControls);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QFont font(QStringLiteral("Roboto"));
    font.setPointSizeF(QGuiApplication::font().pointSizeF());
    QGuiApplication::setFont(font);
    // The icon font ("Material Icons") that Icon.qml draws its glyphs with.
    QFontDatabase::addApplicationFont(QStringLiteral(":/Vidlark/fonts/MaterialIcons-Regular.ttf"));
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
}
