// Text cursors stop blinking a while after the last input, stay shown, and blink again at the
// next key press or click: a focused field left alone stops redrawing the window.
#include "app/CursorBlinkTimeout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

using namespace std::chrono_literals;

namespace {

constexpr auto kTimeout = 600ms;

const char kFieldWindow[] = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 400; height: 200; visible: true
    TextArea { objectName: "field"; anchors.fill: parent; text: "some text" }
}
)";

} // namespace

class TestCursorBlink : public QObject {
    Q_OBJECT

    QQmlApplicationEngine qml;
    QQuickWindow *window = nullptr;
    QQuickItem *field = nullptr;
    int platformFlashTime = 0;

    // Frames the window draws in the next `wait`.
    int framesIn(std::chrono::milliseconds wait) {
        int frames = 0;
        const QMetaObject::Connection counting =
            connect(window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        QTest::qWait(int(wait.count()));
        disconnect(counting);
        return frames;
    }

private slots:
    void initTestCase() {
        platformFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY2(platformFlashTime > 0, "the platform does not blink cursors");
        qml.loadData(kFieldWindow);
        window = qobject_cast<QQuickWindow *>(qml.rootObjects().value(0));
        QVERIFY(window);
        field = window->findChild<QQuickItem *>(QStringLiteral("field"));
        QVERIFY(field);
        window->requestActivate();
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
    }

    void stopsAfterTheTimeoutAndStartsAgainOnInput() {
        CursorBlinkTimeout timeout(kTimeout);
        QVERIFY(timeout.blinking());
        QVERIFY(framesIn(kTimeout / 2) >= 1);
        QTRY_VERIFY(!timeout.blinking());
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
        QTest::qWait(100); // the frame that shows the cursor for good
        QCOMPARE(framesIn(1500ms), 0);
        QVERIFY(field->property("cursorVisible").toBool());

        QTest::keyClick(window, Qt::Key_End);
        QVERIFY(timeout.blinking());
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), platformFlashTime);
        QVERIFY(framesIn(std::chrono::milliseconds(platformFlashTime)) >= 1);
        QTRY_VERIFY(!timeout.blinking());

        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(timeout.blinking());
    }

    // The timeout runs from the last input, not from the first.
    void inputPostponesTheStop() {
        CursorBlinkTimeout timeout(kTimeout);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(int(kTimeout.count() * 2 / 3));
        QTest::keyClick(window, Qt::Key_Home);
        const qint64 inputAt = clock.elapsed();
        while (timeout.blinking())
            QTest::qWait(10);
        QVERIFY2(clock.elapsed() - inputAt >= kTimeout.count() - 20,
                 qPrintable(QString::number(clock.elapsed() - inputAt)));
    }

    // Gone, it leaves the cursors blinking as the platform has them.
    void restoresTheFlashTimeWhenGone() {
        {
            CursorBlinkTimeout timeout(kTimeout);
            QTRY_VERIFY(!timeout.blinking());
        }
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), platformFlashTime);
    }
};

QTEST_MAIN(TestCursorBlink)
#include "tst_cursorblink.moc"
