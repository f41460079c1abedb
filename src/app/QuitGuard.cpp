/*
 * Decides whether the window may close while downloads run, using three hooks: whether any are
 * unfinished, how to stop them, and how to quit. closeRequested lets the window go when nothing is
 * unfinished or once stopping has finished; otherwise it raises the asking flag for the views.
 * quit stops the downloads once, even if stopping throws, and then quits.
 */
#include "app/QuitGuard.h"

#include <QPointer>

QuitGuard::QuitGuard(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks)) {}

bool QuitGuard::closeRequested() {
    // Once the downloads have stopped, the window may go.
    if (m_stopped)
        return true;
    // While stopping is under way, further close requests are refused without asking again.
    if (m_quitting)
        return false;
    if (!m_hooks.downloadsUnfinished())
        return true;
    setAsking(true);
    return false;
}

void QuitGuard::quitNow() {
    quit();
}

void QuitGuard::keepOpen() {
    setAsking(false);
}

QCoro::Task<> QuitGuard::quit() {
    setAsking(false);
    if (m_quitting)
        co_return;
    m_quitting = true;
    emit quittingChanged();
    QPointer<QuitGuard> self(this);
    try {
        co_await m_hooks.stopDownloads();
    } catch (...) {
        // Whatever went wrong, the user asked to quit.
    }
    if (!self)
        co_return;
    m_stopped = true;
    m_hooks.quit();
}

void QuitGuard::setAsking(bool asking) {
    if (m_asking == asking)
        return;
    m_asking = asking;
    emit askingChanged();
}
