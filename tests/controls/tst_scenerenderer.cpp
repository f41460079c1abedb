// The renderer choice: which OpenGL renderers draw on the processor.
#include "controls/SceneRenderer.h"

#include <QTest>

class TestSceneRenderer : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a renderer string, as the OpenGL driver reports it, with whether it draws on
    // the processor. The virtual-machine and hardware rows contain words that also appear in
    // software names, such as a virtual driver or LLVM, so they check that those words alone do
    // not make a renderer software.
    void softwareRasterisers_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("old Mesa") << "Mesa X11 Software Rasterizer" << true;
        QTest::newRow("SwiftShader") << "Google SwiftShader" << true;
        QTest::newRow("virtual machine, host GPU") << "virgl (NVIDIA GeForce GTX 1060)" << false;
        QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        QTest::newRow("AMD") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)" << false;
        // An empty renderer string counts as hardware.
        QTest::newRow("unknown") << "" << false;
    }

    void softwareRasterisers() {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(SceneRenderer::isSoftwareRasteriser(renderer), software);
    }
};

QTEST_GUILESS_MAIN(TestSceneRenderer)
#include "tst_scenerenderer.moc"
