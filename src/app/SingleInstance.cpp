#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QString baseName = QStringLiteral("app.vidlark.Vidlark");
constexpr QByteArrayView raiseRequest = "raise\n";

// The owner may have taken the lock but not be listening yet: try this often before giving up.
constexpr int attempts = 25;
constexpr int pauseMs = 200;
constexpr int socketWaitMs = 2000;

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_socketPath(QDir(folder).filePath(baseName + QStringLiteral(".socket")))
    , m_lock(QDir(folder).filePath(baseName + QStringLiteral(".lock"))) {
    // A lock is stale only when its process is gone, never because of its age: the app runs
    // for days.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::claim() {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // tryLock() takes over the lock of a process that has died. A lock file that a crash
        // left empty or half written names no process; removeStaleLockFile() deletes it unless
        // a live owner still holds the file's system lock.
        if (m_lock.tryLock(0) || (m_lock.removeStaleLockFile() && m_lock.tryLock(0)))
            return listen();
        if (askOwnerToRaise())
            return false;
        QThread::msleep(pauseMs);
    }
    // The owner holds the lock but does not answer (it may be hung): still no second instance.
    return false;
}

bool SingleInstance::listen() {
    // Holding the lock makes any socket file left behind a stale one.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequests);
    // Without the socket this instance still runs alone; later launches only cannot raise it.
    m_server->listen(m_socketPath);
    return true;
}

bool SingleInstance::askOwnerToRaise() const {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(socketWaitMs))
        return false;
    socket.write(raiseRequest.data(), raiseRequest.size());
    const bool sent = socket.waitForBytesWritten(socketWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(socketWaitMs);
    return sent;
}

void SingleInstance::readRequests() {
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        auto read = [this, client] {
            while (client->canReadLine()) {
                if (client->readLine() == raiseRequest)
                    emit raiseRequested();
            }
        };
        connect(client, &QLocalSocket::readyRead, this, read);
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        read();
    }
}
