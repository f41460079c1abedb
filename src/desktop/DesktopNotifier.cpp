#include "desktop/DesktopNotifier.h"

#include "messages/Messages.h"

#include <QGuiApplication>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#elif defined(Q_OS_MACOS)
#include <QProcess>
#endif

namespace {

// A failure's reason in a notification: the words the queue shows, cut to a few lines' worth.
QString shortReason(const QString &error) {
    constexpr qsizetype kMaxLength = 200;
    const QString reason = friendlyMessage(error);
    if (reason.size() <= kMaxLength)
        return reason;
    return reason.left(kMaxLength - 1) + QChar(0x2026);
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent) {
    // Without a windowed application (a command-line run) there is no background to tell.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    m_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_active = state == Qt::ApplicationActive; });
}

void DesktopNotifier::applyJobs(const JobList &jobs) {
    // Only the jobs whose engine runs are remembered: a long line of waiting jobs costs a look
    // at each state, nothing more.
    QHash<QString, JobState> active;
    for (const DownloadJob &job : jobs) {
        if (job.isActive()) {
            active.insert(job.id, job.state);
            continue;
        }
        const bool ended = !m_states.isEmpty() && m_states.contains(job.id);
        if (!ended || m_active || !m_enabled)
            continue;
        // A job that failed before the engine named the media goes by its link.
        const QString name = job.title.value_or(job.url);
        if (job.state == JobState::Completed) {
            notify(tr("Download complete"), name);
        } else if (job.state == JobState::Failed) {
            const QString error = job.error.value_or(QString());
            notify(tr("Download failed"),
                   error.isEmpty() ? name : name + u'\n' + shortReason(error));
        }
    }
    m_states = std::move(active);
}

#if defined(Q_OS_LINUX)

void DesktopNotifier::notify(const QString &summary, const QString &body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, QStringLiteral("/org/freedesktop/Notifications"), name, QStringLiteral("Notify"));
    // The icon and the desktop entry are the installed ones, named after the desktop file.
    const QString desktopName = QGuiApplication::desktopFileName();
    const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopName}};
    const uint replacesNone = 0;
    const int serverTimeout = -1;
    call << QGuiApplication::applicationDisplayName() << replacesNone << desktopName << summary
         << body << QStringList() << hints << serverTimeout;
    // Nobody waits for the answer: without a notifications service the call just fails.
    bus.send(call);
}

#elif defined(Q_OS_MACOS)

void DesktopNotifier::notify(const QString &summary, const QString &body) {
    // The notification centre through AppleScript, which needs no bundle entitlement.
    const auto quoted = [](QString text) {
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'"', QStringLiteral("\\\""));
        return u'"' + text + u'"';
    };
    const QString script = QStringLiteral("display notification ") + quoted(body) +
                           QStringLiteral(" with title ") +
                           quoted(QGuiApplication::applicationDisplayName()) +
                           QStringLiteral(" subtitle ") + quoted(summary);
    QProcess::startDetached(QStringLiteral("osascript"), {QStringLiteral("-e"), script});
}

#else

void DesktopNotifier::notify(const QString &, const QString &) {}

#endif
