/*
 * Carries SIGTERM and SIGINT onto the event loop on Unix. install() makes a nonblocking socket
 * pair, the signal handler writes one byte into one end, and a notifier on the other end calls
 * onSignal(). onSignal() drains the bytes and runs the set handler, or quits the application when
 * none is set.
 */
#include "app/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
// Both ends stay -1 until install() succeeds. The handler writes into end 0, and the notifier
// watches end 1.
int signalPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already holds a quit.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}
#endif

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent) {}

QuitSignals *QuitSignals::instance() {
    static QuitSignals *signals_ = new QuitSignals(QCoreApplication::instance());
    return signals_;
}

void QuitSignals::install() {
#if defined(Q_OS_UNIX)
    QuitSignals *self = instance();
    // An existing notifier means install() already ran. A failed socketpair returns before any
    // sigaction call, so SIGTERM and SIGINT keep whatever action they had.
    if (self->m_notifier || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    // Nonblocking keeps the handler's write from stalling on a full buffer and lets the drain loop
    // in onSignal() end once the buffer is empty.
    for (const int fd : signalPipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    self->m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, self);
    connect(self->m_notifier, &QSocketNotifier::activated, self, &QuitSignals::onSignal);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that a signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
#endif
}

void QuitSignals::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

void QuitSignals::onSignal() {
#if defined(Q_OS_UNIX)
    char bytes[16];
    // Reads until nothing is left, so several signals queued before the notifier fires lead to one
    // handler call.
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
    }
#endif
    if (m_handler)
        m_handler();
    else
        QCoreApplication::quit();
}
