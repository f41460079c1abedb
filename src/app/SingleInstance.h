#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// Keeps Vidlark to one running instance per user. Two instances would both own history.json and
// one would overwrite the other's entries, so a second launch only asks the first to show its
// window and then quits.
//
// The owner holds a lock file in the given folder (the user's runtime folder in the app) and
// listens on a local socket beside it. A lock left behind by a crashed instance is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The folder the app uses: the user's runtime folder.
    static QString defaultFolder();

    // Becomes the running instance and returns true; or, when another instance runs, asks it to
    // raise its window and returns false. Blocks for a few seconds at most.
    bool claim();

signals:
    // Another launch asked this instance to show its window.
    void raiseRequested();

private:
    bool listen();
    bool askOwnerToRaise() const;
    void readRequests();

    QString m_socketPath;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};
