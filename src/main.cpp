#include "app/Application.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

int main(int argc, char *argv[]) {
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    setUpApplication();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Vidlark/DownloaderApp.qml")));
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
