#include "desktop/FileRevealer.h"

#include "base/Failure.h"
#include "engine/ProcessRunner.h"

#include <QCoreApplication>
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
    //: %1 is what was asked, such as "open the folder ~/Videos"; %2 why it did not happen.
    return QCoreApplication::translate("FileRevealer", "Could not %1: %2.").arg(action, reason);
}

// Runs the system's opener with the arguments; the problem, or empty when it took the request.
QCoro::Task<QString> runOpener(QStringList arguments, QString action) {
    ProcessOutcome outcome;
    try {
        // The opener starts the user's programs, which must not inherit a background priority.
        outcome = co_await runToCompletion(kOpener, arguments, ChildPriority::Normal);
    } catch (const Failure &) {
        co_return problem(action, QCoreApplication::translate(
                                      "FileRevealer", "the desktop's opener (%1) is not installed")
                                      .arg(kOpener));
    }
    switch (outcome.exitCode) {
    case 0:
        co_return QString();
    case 2: // xdg-open: a file named on its command line does not exist
        co_return problem(action,
                          QCoreApplication::translate("FileRevealer", "it is no longer there"));
    default:
        //: %1 is the opener program, %2 its exit code.
        co_return problem(action, QCoreApplication::translate(
                                      "FileRevealer", "the desktop has no program for it (%1 "
                                                      "ended with code %2)")
                                      .arg(kOpener, QString::number(outcome.exitCode)));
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
    //: %1 is a file name.
    const QString action =
        QCoreApplication::translate("FileRevealer", "open %1").arg(QFileInfo(path).fileName());
    if (!QFileInfo(path).isFile())
        co_return problem(
            action, QCoreApplication::translate("FileRevealer", "the file is no longer there"));
    const QStringList arguments{path};
    co_return co_await runOpener(arguments, action);
}

QCoro::Task<QString> FileRevealer::openFolder(QString path) {
    const QString action =
        QCoreApplication::translate("FileRevealer", "open the folder %1").arg(displayPath(path));
    if (path.isEmpty() || !QFileInfo(path).isDir())
        co_return problem(
            action, QCoreApplication::translate("FileRevealer", "the folder is no longer there"));
    const QStringList arguments{path};
    co_return co_await runOpener(arguments, action);
}

QCoro::Task<QString> FileRevealer::showFile(QString path) {
    const QFileInfo file(path);
    const QString action =
        QCoreApplication::translate("FileRevealer", "show %1 in its folder").arg(file.fileName());
    if (path.isEmpty() || !file.isFile())
        co_return problem(
            action, QCoreApplication::translate("FileRevealer", "the file is no longer there"));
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
