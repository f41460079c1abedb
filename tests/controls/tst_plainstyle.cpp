// Under Qt Quick's software renderer, the Material controls' highlights are drawn over the
// control they belong to and nowhere else, and the items the style shades (a raised button's
// fill, a menu's background) are drawn.
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

namespace {

const QColor kWindowColor(0x10, 0x14, 0x18);

const char kControls[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vidlark
ApplicationWindow {
    id: window
    width: 640; height: 560; visible: true
    color: "#101418"
    Material.theme: Material.Dark
    PlainStyle { scene: window }
    Column {
        x: 120; y: 100; spacing: 12
        Button { objectName: "flat"; text: "Flat"; flat: true }
        Button { objectName: "raised"; text: "Raised" }
        ToolButton { objectName: "roundTool"; text: "X" }
        ToolButton { objectName: "wideTool"; text: "Wide tool" }
        Switch { objectName: "switch"; text: "Switch" }
        CheckBox { objectName: "check"; text: "Check" }
    }
    ItemDelegate { objectName: "delegate"; x: 360; y: 100; width: 200; text: "Entry" }
    Slider { objectName: "slider"; x: 360; y: 160; value: 0.5 }
    Menu {
        objectName: "menu"
        x: 360; y: 240
        MenuItem { objectName: "first"; text: "First" }
        MenuItem { objectName: "second"; text: "Second" }
    }
}
)";

// Mean of the red, green and blue values over a rectangle of the image.
double brightness(const QImage &image, const QRect &area) {
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum += c.red() + c.green() + c.blue();
            ++count;
        }
    }
    return count ? sum / (3.0 * count) : 0;
}

bool isWindowColor(const QImage &image, const QRect &area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y).rgb() != kWindowColor.rgb())
                return false;
        }
    }
    return true;
}

} // namespace

class TestPlainStyle : public QObject {
    Q_OBJECT

    QQmlApplicationEngine qml;
    QQuickWindow *window = nullptr;

    QQuickItem *item(const char *name) {
        return window->findChild<QQuickItem *>(QLatin1String(name));
    }

    QRect areaOf(QQuickItem *control) {
        return control->mapRectToScene(control->boundingRect()).toAlignedRect();
    }

    // The window as drawn once the highlight's animations (if any) are over.
    QImage settled() {
        QTest::qWait(400);
        return window->grabWindow();
    }

    void park() { QTest::mouseMove(window, QPoint(630, 470)); }

private slots:
    void initTestCase() {
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
        qml.loadData(kControls);
        window = qobject_cast<QQuickWindow *>(qml.rootObjects().value(0));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void highlightsDrawOverTheirControl_data() {
        QTest::addColumn<QByteArray>("name");
        for (const char *name :
             {"flat", "raised", "roundTool", "wideTool", "switch", "check", "slider", "delegate"})
            QTest::newRow(name) << QByteArray(name);
    }

    void highlightsDrawOverTheirControl() {
        QFETCH(QByteArray, name);
        QQuickItem *control = item(name.constData());
        QVERIFY(control);
        const QRect area = areaOf(control);
        const QRect corner(0, 0, 100, 60);

        park();
        const QImage before = settled();
        QVERIFY(isWindowColor(before, corner));

        const QPoint centre = area.center();
        QTest::mouseMove(window, centre);
        QTRY_VERIFY(control->property("hovered").toBool());
        const QImage hovered = settled();
        QVERIFY2(isWindowColor(hovered, corner), "a highlight in the window's corner");
        QVERIFY2(brightness(hovered, area) > brightness(before, area) + 1,
                 "no highlight over the control");

        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        const QImage pressed = settled();
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
        QVERIFY2(isWindowColor(pressed, corner), "a press highlight in the window's corner");
        QVERIFY(brightness(pressed, area) > brightness(hovered, area));

        park();
        QTRY_VERIFY(!control->property("hovered").toBool());
        // Undone: what the click changed.
        if (control->property("checkable").toBool())
            control->setProperty("checked", false);
        if (name == "slider")
            control->setProperty("value", 0.5);
        const QImage after = settled();
        QCOMPARE(brightness(after, area), brightness(before, area));
    }

    void shadedItemsAreDrawn() {
        // The raised button's fill, as it is enabled again (its layer's binding follows that).
        QQuickItem *raised = item("raised");
        // A patch of the fill left of the text.
        const QRect fill(areaOf(raised).topLeft() + QPoint(10, 10), QSize(6, 6));
        park();
        QVERIFY(!isWindowColor(settled(), fill));
        raised->setEnabled(false);
        raised->setEnabled(true);
        QVERIFY2(!isWindowColor(settled(), fill), "the raised button lost its fill");

        // The menu's background, and a hovered entry's highlight within it.
        QObject *menu = window->findChild<QObject *>(QStringLiteral("menu"));
        QVERIFY(QMetaObject::invokeMethod(menu, "open"));
        QQuickItem *first = item("first");
        QQuickItem *second = item("second");
        QTRY_VERIFY(first->isVisible() && second->isVisible());
        const QImage open = settled();
        const QRect firstArea = areaOf(first);
        QVERIFY2(!isWindowColor(open, QRect(firstArea.topRight() - QPoint(8, -8), QSize(4, 4))),
                 "the menu has no background");

        QTest::mouseMove(window, areaOf(second).center());
        QTRY_VERIFY(second->property("highlighted").toBool());
        const QImage hovered = settled();
        // (The renderer repaints the changed entry's surroundings, its text's edges a shade off.)
        QVERIFY(qAbs(brightness(hovered, firstArea) - brightness(open, firstArea)) < 0.5);
        QVERIFY(brightness(hovered, areaOf(second)) > brightness(open, areaOf(second)) + 1);
        QVERIFY(isWindowColor(hovered, QRect(0, 0, 100, 60)));
        QMetaObject::invokeMethod(menu, "close");
    }
};

int main(int argc, char **argv) {
    // The renderer the app chooses on machines whose OpenGL draws on the processor.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
    QGuiApplication app(argc, argv);
    TestPlainStyle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plainstyle.moc"
