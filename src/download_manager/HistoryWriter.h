#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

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
    // The same with content made on the worker thread, right before it is written; content that
    // a newer one replaces before its turn is never made.
    QCoro::Task<> write(QString path, std::function<QByteArray()> makeContent);
    // The same without a caller to tell: nothing waits for the outcome, so nothing is left
    // waiting when the writer goes away first. A failure is logged.
    void post(QString path, std::function<QByteArray()> makeContent);

    // Synchronous write of one whole file (owner-only) through a temporary file; empty on
    // success, else the error text. On failure the old file is left as it was.
    static QString writeWhole(const QString &path, const QByteArray &content);

private:
    // One write of coalesced content and the callers waiting for it. Each caller waits on the
    // batch its content went into and is resumed exactly once, with that batch's outcome.
    struct Batch {
        bool done = false;
        QString error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Holds a plain pointer: the waiting coroutine keeps the batch alive, and a temporary
    // awaiter owning a reference is not reliably destroyed once by every compiler.
    struct BatchAwaiter {
        Batch *batch;
        bool await_ready() const noexcept { return batch->done; }
        void await_suspend(std::coroutine_handle<> handle) { batch->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<Batch> enqueue(QString path, std::function<QByteArray()> makeContent);
    void startNext();
    void finish(const std::shared_ptr<Batch> &batch, const QString &error);

    std::shared_ptr<Batch> m_next; // collects the content asked for while a write runs
    QString m_pendingPath;
    std::function<QByteArray()> m_pendingContent;
    bool m_running = false;
};
