#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Decides what closing the window does. With no download running or waiting the window closes
// and the app ends. Otherwise the user is asked (asking): "Quit" stops every download cleanly,
// keeping what it has for the next start, and then ends the app; "Keep open" leaves everything
// as it was. A quit asked for from outside (SIGTERM, SIGINT) stops the downloads the same way
// without asking. The view only draws the question and forwards the answer.
class QuitGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
    Q_PROPERTY(bool quitting READ quitting NOTIFY quittingChanged)
public:
    struct Hooks {
        // Whether a download runs or waits for its turn.
        std::function<bool()> downloadsUnfinished;
        // Stops every download, keeping it for the next start; completes once all have stopped.
        std::function<QCoro::Task<>()> stopDownloads;
        // Ends the app.
        std::function<void()> quit;
    };

    explicit QuitGuard(Hooks hooks, QObject *parent = nullptr);

    bool asking() const { return m_asking; }
    bool quitting() const { return m_quitting; }

    // The window is about to close: returns whether it may close now. When downloads run, it
    // may not: the user is asked first, and a quit that is under way ends the app itself.
    Q_INVOKABLE bool closeRequested();
    // "Quit": stops the downloads, then ends the app.
    Q_INVOKABLE void quitNow();
    // "Keep open".
    Q_INVOKABLE void keepOpen();
    // The quit flow: completes when the downloads have stopped and the app has been told to end.
    QCoro::Task<> quit();

signals:
    void askingChanged();
    void quittingChanged();

private:
    void setAsking(bool asking);

    Hooks m_hooks;
    bool m_asking = false;
    bool m_quitting = false;
    bool m_stopped = false;
};
