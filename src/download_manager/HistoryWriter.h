#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

// Writes history.json whole (temporary file renamed over the old one) on a worker thread.
// One write is in flight at a time; content asked for meanwhile is coalesced, so the newest
// content is written next and the file always ends with the last content asked for.
class HistoryWriter : public QObject {
    Q_OBJECT
public:
    explicit HistoryWriter(QObject *parent = nullptr);

    // Completes when a write holding this content (or newer content) has finished; throws a
    // Failure ("FileSystemException") when that write failed.
    QCoro::Task<> write(QString path, QByteArray content);

signals:
    void batchFinished();

private:
    // Synchronous write of one whole file through a temporary file; empty on success, else the
    // error text. Runs on a worker thread.
    static QString writeWhole(const QString &path, const QByteArray &content);

    quint64 m_requested = 0;
    quint64 m_finished = 0;
    QString m_pendingPath;
    QByteArray m_pendingContent;
    bool m_running = false;
    QString m_lastBatchError;
};
