#pragma once

#include <QObject>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

// Which of Qt Quick's renderers draws the windows. Where OpenGL is a software rasteriser (Mesa's
// llvmpipe or softpipe on a machine without a graphics processor, a virtual display, a remote
// session), an OpenGL frame redraws the whole window on the processor, for a blinking cursor
// as for a new page; Qt Quick's own software renderer repaints only what changed, at a fraction
// of the cost. The choice is made once, before the first window, and holds for the session.
//
// Under the software renderer, shader effects are not drawn: the pages draw the video preview
// as images and the style's controls plainly (PlainStyle), and ask `software` to know which.
class SceneRenderer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool software READ software CONSTANT)
public:
    using QObject::QObject;

    // Whether an OpenGL renderer's name (GL_RENDERER) is one that draws on the processor.
    static bool isSoftwareRasteriser(QStringView glRenderer);

    // Puts Qt Quick on its software renderer when OpenGL here is a software rasteriser, or
    // when there is no OpenGL at all (where Qt Quick would fall back to it anyway). Call after
    // the application object is made and before any window. A renderer named by the user
    // (QT_QUICK_BACKEND, QSG_RHI_BACKEND) or chosen by the program already is left alone.
    static void chooseForMachine();

    // Whether the windows are drawn by the software renderer.
    static bool software();
};
