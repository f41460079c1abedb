#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a clean quit on the event loop: the signal handler only writes
// a byte to a pipe, and a socket notifier reads it on the GUI thread and runs the handler (by
// default it ends the app; the home page puts its own quit in place, which first stops the
// downloads). A second signal while the first is handled changes nothing.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the signal handlers; once per process.
    static void install();
    static QuitSignals *instance();

    using Handler = std::function<void()>;
    // Replaces the handler; an empty one puts the default back.
    void setHandler(Handler handler);

private:
    explicit QuitSignals(QObject *parent = nullptr);
    void onSignal();

    Handler m_handler;
    QSocketNotifier *m_notifier = nullptr;
};
