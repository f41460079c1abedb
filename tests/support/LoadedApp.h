#pragma once

#include "QuickFind.h"
#include "app/HomePage.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// The app's window, loaded from its QML as the executable loads it, and its home page once the
// home view is up. Header-only: it needs the page library, which the fixture library does not
// link.
class LoadedApp {
public:
    // Loads the window; false when it did not load.
    [[nodiscard]] bool load() {
        qml = std::make_unique<QQmlApplicationEngine>();
        qml->load(QUrl(QStringLiteral("qrc:/Vidlark/DownloaderApp.qml")));
        window = qml->rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<QQuickWindow *>(qml->rootObjects().first());
        return window != nullptr;
    }
    // Waits for the home view and returns its page, or none when it did not come.
    // The services start after the first frame; a new home's media backend may first scan its
    // plugins for a while.
    HomePage *waitForPage(int timeoutMs = 60000) {
        QQuickItem *view = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (view = findNamed(window->contentItem(), "homeView")) != nullptr; },
                timeoutMs))
            return nullptr;
        return view->property("page").value<HomePage *>();
    }
    // Loads the window at 1280x800 and waits for its home page to finish start-up; the page,
    // or none when any step did not come.
    HomePage *start() {
        if (!load())
            return nullptr;
        window->resize(1280, 800);
        HomePage *page = waitForPage();
        return page && waitForStartup(page) ? page : nullptr;
    }
    // Waits until start-up has ended; false when it did not.
    [[nodiscard]] static bool waitForStartup(HomePage *page, int timeoutMs = 20000) {
        return QTest::qWaitFor([page] { return !page->busy(); }, timeoutMs);
    }

    std::unique_ptr<QQmlApplicationEngine> qml;
    QQuickWindow *window = nullptr;
};
