// The bare window as a program of its own, built like the app, for the whole-process comparisons
// of bench_ratios:
//   bare_window                   the window, the text field not focused
//   bare_window --focused-field   the text field has the focus (its cursor blinks)
#include "BareWindow.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("focusedField"),
                                  app.arguments().contains(QStringLiteral("--focused-field"))}});
    engine.loadData(kBareWindowQml);
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
