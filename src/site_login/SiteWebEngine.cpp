#include "site_login/SiteWebEngine.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QPluginLoader>
#include <QQuickWindow>

void SiteWebEngine::prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web views draw through OpenGL; Qt Quick's own software renderer is left as chosen.
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

SiteWebEngine *SiteWebEngine::load(QString *why) {
    // Built into lib/vidlark of the build tree, and installed into lib/vidlark of the prefix:
    // beside the bin folder of the app (and of the tests) either way.
    static QPluginLoader loader(QCoreApplication::applicationDirPath() +
                                QStringLiteral("/../lib/vidlark/") +
                                QStringLiteral(VIDLARK_SITE_WEB_FILE));
    auto *engine = qobject_cast<SiteWebEngine *>(loader.instance());
    if (!engine) {
        qCWarning(lcSiteLogin) << "the web engine plugin did not load:" << loader.errorString();
        if (why)
            *why = loader.errorString();
    }
    return engine;
}
