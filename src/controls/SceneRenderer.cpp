#include "controls/SceneRenderer.h"

#include "base/Logging.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <memory>

namespace {

struct OpenGl {
    bool available = false; // a context could be made
    QString renderer;       // its GL_RENDERER, when it could be made current
};

OpenGl openGl() {
    // The context the application shares with the web views is there already when it was asked
    // for; making a second one would load nothing more, but costs a few milliseconds.
    std::unique_ptr<QOpenGLContext> own;
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    if (!context) {
        own = std::make_unique<QOpenGLContext>();
        if (!own->create())
            return {};
        context = own.get();
    }
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return {true, {}};
    const auto *name =
        reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context->doneCurrent();
    return {true, renderer};
}

} // namespace

bool SceneRenderer::isSoftwareRasteriser(QStringView glRenderer) {
    // Mesa's rasterisers ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", the old "Software
    // Rasterizer"), and SwiftShader's.
    static constexpr QStringView kNames[] = {u"llvmpipe", u"softpipe", u"software rasterizer",
                                             u"swiftshader"};
    for (QStringView name : kNames) {
        if (glRenderer.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void SceneRenderer::chooseForMachine() {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
        !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND") || software())
        return;
    const OpenGl gl = openGl();
    qCInfo(lcWindow) << "OpenGL:" << (gl.available ? gl.renderer : QStringLiteral("none"));
    // Without OpenGL at all, Qt Quick would fall back to its software renderer when the window is
    // made; choosing it here lets the pages know it from the start.
    if (!gl.available || isSoftwareRasteriser(gl.renderer))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

bool SceneRenderer::software() {
    // QQuickWindow::graphicsApi() answers OpenGL even then: the backend's name tells.
    const QString chosen = QQuickWindow::sceneGraphBackend();
    const QString backend = chosen.isEmpty() ? qEnvironmentVariable("QT_QUICK_BACKEND") : chosen;
    return backend == QLatin1String("software");
}
