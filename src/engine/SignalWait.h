#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>

// Waits for a signal of `sender` or for `limit` to pass, whichever comes first: true for the
// signal (or the sender going away), false for the time-out.
//
// A timed wait on a signal must not leave anything behind that can still reach the wait: when the
// signal and the time-out come in the same turn of the event loop, a queued call for the signal
// may already be on its way after the time-out has resumed the caller. Here the first of the two
// settles the wait, and the resumption is posted to an object of the wait itself, so it never runs
// inside the sender's own signal and is dropped with the wait if the caller is destroyed first.
template <typename Sender, typename Signal> class SignalWait {
public:
    SignalWait(Sender *sender, Signal signal, std::chrono::milliseconds limit)
        : m_sender(sender)
        , m_signal(signal)
        , m_limit(limit) {}
    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;

    // What the caller co_awaits. It holds a plain pointer, so that copies of it that a compiler
    // makes are harmless; the wait itself stays where the caller made it.
    struct Awaiter {
        SignalWait *wait;
        bool await_ready() const { return !wait->m_sender; }
        void await_suspend(std::coroutine_handle<> caller) { wait->start(caller); }
        bool await_resume() const { return wait->m_signalled || !wait->m_sender; }
    };

private:
    void start(std::coroutine_handle<> caller) {
        m_caller = caller;
        QObject::connect(m_sender, m_signal, &m_context, [this] { settle(true); });
        QObject::connect(m_sender, &QObject::destroyed, &m_context, [this] { settle(true); });
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { settle(false); });
        m_timer.start(m_limit);
    }
    void settle(bool signalled) {
        if (m_settled)
            return;
        m_settled = true;
        m_signalled = signalled;
        m_timer.stop();
        QMetaObject::invokeMethod(
            &m_context, [caller = m_caller] { caller.resume(); }, Qt::QueuedConnection);
    }

    QPointer<Sender> m_sender;
    Signal m_signal;
    std::chrono::milliseconds m_limit;
    std::coroutine_handle<> m_caller;
    QObject m_context;
    QTimer m_timer;
    bool m_settled = false;
    bool m_signalled = false;
};

template <typename Sender, typename Signal>
QCoro::Task<bool> signalOrTimeout(Sender *sender, Signal signal, std::chrono::milliseconds limit) {
    SignalWait<Sender, Signal> wait(sender, signal, limit);
    co_return co_await typename SignalWait<Sender, Signal>::Awaiter{&wait};
}
