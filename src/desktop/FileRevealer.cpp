#include "desktop/FileRevealer.h"

#include "base/Failure.h"
#include "engine/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#if defined(Q_OS_LINUX)
#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

namespace {

#if defined(Q_OS_MACOS)
const QString kOpener = QStringLiteral("open");
#else
const QString kOpener = QStringLiteral("xdg-open");
#endif

// What the status line says when a request failed: "Could not <action>: <reason>."
QString problem(const QString &action, const QString &reason) {
    return QStringLiteral("Could not ") + action + QStringLiteral(": ") + reason + u'.';
}

// Runs the system's opener with the arguments; the problem, or empty when it took the request.
QCoro::Task<QString> runOpener(QStringList arguments, QString action) {
    ProcessOutcome outcome;
    try {
        // The opener starts the user's programs, which must not inherit a background priority.
        outcome = co_await runToCompletion(kOpener, arguments, ChildPriority::Normal);
    } catch (const Failure &) {
        co_return problem(action, QStringLiteral("the desktop's opener (") + kOpener +
                                      QStringLiteral(") is not installed"));
    }
    switch (outcome.exitCode) {
    case 0:
        co_return QString();
    case 2: // xdg-open: a file named on its command line does not exist
        co_return problem(action, QStringLiteral("it is no longer there"));
    default:
        co_return problem(action, QStringLiteral("the desktop has no program for it (") + kOpener +
                                      QStringLiteral(" ended with code ") +
                                      QString::number(outcome.exitCode) + u')');
    }
}

#if defined(Q_OS_LINUX)
// Asks the desktop's file manager to show the file selected in its folder; whether one did.
QCoro::Task<bool> askFileManager(QString path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    const QString name = QStringLiteral("org.freedesktop.FileManager1");
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, QStringLiteral("/org/freedesktop/FileManager1"), name, QStringLiteral("ShowItems"));
    const QStringList uris{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())};
    // The second argument is the start-up notification id, which the app does not have.
    call << uris << QString();
    // A file manager that the bus has to start first may take a few seconds.
    constexpr int kTimeoutMs = 10'000;
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, kTimeoutMs));
    co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_return !watcher.isError();
}
#endif

} // namespace

QString displayPath(const QString &path) {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == u"/")
        return path;
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

QCoro::Task<QString> FileRevealer::openFile(QString path) {
    if (path.isEmpty())
        co_return QString();
    const QString action = QStringLiteral("open ") + QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile())
        co_return problem(action, QStringLiteral("the file is no longer there"));
    const QStringList arguments{path};
    co_return co_await runOpener(arguments, action);
}

QCoro::Task<QString> FileRevealer::openFolder(QString path) {
    const QString action = QStringLiteral("open the folder ") + displayPath(path);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        co_return problem(action, QStringLiteral("the folder is no longer there"));
    const QStringList arguments{path};
    co_return co_await runOpener(arguments, action);
}

QCoro::Task<QString> FileRevealer::showFile(QString path) {
    const QFileInfo file(path);
    const QString action =
        QStringLiteral("show ") + file.fileName() + QStringLiteral(" in its folder");
    if (path.isEmpty() || !file.isFile())
        co_return problem(action, QStringLiteral("the file is no longer there"));
#if defined(Q_OS_MACOS)
    const QStringList arguments{QStringLiteral("-R"), path};
    co_return co_await runOpener(arguments, action);
#else
#if defined(Q_OS_LINUX)
    if (co_await askFileManager(file.absoluteFilePath()))
        co_return QString();
#endif
    // No file manager answered: the folder opens, without the file picked out.
    const QStringList arguments{file.absolutePath()};
    co_return co_await runOpener(arguments, action);
#endif
}
