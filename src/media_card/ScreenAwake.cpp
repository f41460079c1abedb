/*
 * Holds or drops a platform request that keeps the display awake. setHeld is the one switch: it
 * acts only on a change, and the destructor drops any hold. On macOS the request is a power
 * assertion kept by its id. On Linux it is an asynchronous Inhibit call on the session bus, whose
 * cookie is kept for UnInhibit. On other platforms both steps do nothing.
 */
#include "media_card/ScreenAwake.h"

#include <QGuiApplication>
#include <QPointer>

#if defined(Q_OS_MACOS)
#include <IOKit/pwr_mgt/IOPMLib.h>
#elif defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

#if defined(Q_OS_LINUX)
namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage screenSaverCall(const QString &method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

// Sent without waiting for an answer, so a failed call goes unreported.
void unInhibit(quint32 cookie) {
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

} // namespace
#endif

ScreenAwake::ScreenAwake(QString reason, QObject *parent)
    : QObject(parent)
    , m_reason(std::move(reason)) {}

ScreenAwake::~ScreenAwake() {
    setHeld(false);
}

void ScreenAwake::setHeld(bool held) {
    if (m_held == held)
        return;
    m_held = held;
    if (held)
        acquire();
    else
        release();
}

#if defined(Q_OS_MACOS)

void ScreenAwake::acquire() {
    const CFStringRef reason = m_reason.toCFString();
    IOPMAssertionID id = 0;
    // The id is kept only when creation succeeds, so release has nothing to undo after a failure.
    // The reason string is released either way.
    if (IOPMAssertionCreateWithName(kIOPMAssertionTypeNoDisplaySleep, kIOPMAssertionLevelOn, reason,
                                    &id) == kIOReturnSuccess)
        m_assertion = id;
    CFRelease(reason);
}

void ScreenAwake::release() {
    if (m_assertion != 0)
        IOPMAssertionRelease(m_assertion);
    m_assertion = 0;
}

#elif defined(Q_OS_LINUX)

void ScreenAwake::acquire() {
    // A request still on its way is kept: its answer is checked against m_held.
    if (m_requesting || m_cookie != 0)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QGuiApplication::applicationDisplayName() << m_reason;
    m_requesting = true;
    // The watcher outlives this object, so that an answer arriving after it has gone is still
    // released.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [self = QPointer<ScreenAwake>(this)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<quint32> reply = *finished;
                if (self)
                    self->m_requesting = false;
                // No screen saver on this desktop: nothing to keep awake.
                if (reply.isError())
                    return;
                // This covers both orders of events. If the hold was released or the object
                // destroyed before the answer came, the cookie is handed straight back. If it was
                // held again, acquire returned early and this answer becomes the hold.
                if (self && self->m_held)
                    self->m_cookie = reply.value();
                else
                    unInhibit(reply.value());
            });
}

void ScreenAwake::release() {
    // A zero cookie means nothing is held here, including while an Inhibit answer is pending; the
    // watcher returns that answer.
    if (m_cookie == 0)
        return;
    unInhibit(m_cookie);
    m_cookie = 0;
}

#else

void ScreenAwake::acquire() {}
void ScreenAwake::release() {}

#endif
