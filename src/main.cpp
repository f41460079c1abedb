/*
 * Starts the application. It calls SiteWebEngine::prepareApplication before the application object
 * exists, lets only one instance run, sets up the renderer, translations and application, and then
 * loads the main QML window through a caching network factory. When another launch asks for it,
 * this instance restores, shows and activates that window.
 */
#include "app/Application.h"
#include "app/CursorBlinkTimeout.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/Translations.h"
#include "controls/SceneRenderer.h"
#include "page_services/CachingNetworkFactory.h"
#include "site_login/SiteWebEngine.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

int main(int argc, char *argv[]) {
    SiteWebEngine::prepareApplication();
    QGuiApplication app(argc, argv);
    SingleInstance instance(SingleInstance::defaultFolder());
    if (!instance.claim())
        return 0; // the running instance shows its window instead
    SceneRenderer::chooseForMachine();
    Translations::install();
    setUpApplication();
    CursorBlinkTimeout cursorBlinkTimeout;
    // SIGTERM and SIGINT end the app as its own quit does: downloads stopped, nothing left behind.
    QuitSignals::install();
    CachingNetworkFactory networkFactory;
    QQmlApplicationEngine engine;
    // networkFactory is declared before engine, so it is destroyed after the engine that uses it.
    engine.setNetworkAccessManagerFactory(&networkFactory);
    engine.load(QUrl(QStringLiteral("qrc:/Vidlark/DownloaderApp.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    // The app exits with 1 when the first root object is not a window, for example when loading
    // failed.
    if (!window)
        return 1;
    QObject::connect(&instance, &SingleInstance::raiseRequested, window, [window] {
        // Clears only the minimised bit, so a maximised or full-screen state is kept.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
    });
    return app.exec();
}
