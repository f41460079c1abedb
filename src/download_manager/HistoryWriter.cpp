/*
 * Writes a file whole on a worker thread, one write at a time. enqueue() stores the newest path
 * and content maker and joins the caller to the pending Batch. startNext() puts that batch in
 * flight through QtConcurrent. finish() runs back on this object's thread: it starts the next
 * pending batch, then resumes every coroutine waiting on the one that ended.
 */
#include "download_manager/HistoryWriter.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "base/WholeFile.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

HistoryWriter::HistoryWriter(QObject *parent)
    : QObject(parent) {}

QString HistoryWriter::writeWhole(const QString &path, const QByteArray &content) {
    const QString error =
        writeWholeFile(path, content, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // An empty text means success and is passed on as it is; only an error gets the path added.
    return error.isEmpty() ? error : error + QStringLiteral(", path = '") + path + u'\'';
}

QCoro::Task<> HistoryWriter::write(QString path, QByteArray content) {
    return write(std::move(path), [content = std::move(content)] { return content; });
}

std::shared_ptr<HistoryWriter::Batch>
HistoryWriter::enqueue(QString path, std::function<QByteArray()> makeContent) {
    // While a write runs, later calls share this batch. After A starts, B and C both join the next
    // batch, and C's maker replaces B's, so B's content is never made. Both callers are resumed
    // with the outcome of writing C.
    if (!m_next)
        m_next = std::make_shared<Batch>();
    std::shared_ptr<Batch> batch = m_next;
    m_pendingPath = std::move(path);
    m_pendingContent = std::move(makeContent);
    if (!m_running)
        startNext();
    return batch;
}

void HistoryWriter::post(QString path, std::function<QByteArray()> makeContent) {
    enqueue(std::move(path), std::move(makeContent));
}

QCoro::Task<> HistoryWriter::write(QString path, std::function<QByteArray()> makeContent) {
    const std::shared_ptr<Batch> batch = enqueue(std::move(path), std::move(makeContent));
    // The local shared_ptr keeps the batch alive while the coroutine is suspended; finish() sets
    // the error before resuming it.
    co_await BatchAwaiter{batch.get()};
    if (!batch->error.isEmpty())
        throw Failure(batch->error, FailureKind::FileSystem);
}

void HistoryWriter::startNext() {
    m_running = true;
    std::shared_ptr<Batch> batch = std::exchange(m_next, nullptr);
    auto *watcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture(), so a future that is already finished still delivers
    // finished().
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, batch] {
        const QString error = watcher->result();
        watcher->deleteLater();
        finish(batch, error);
    });
    watcher->setFuture(QtConcurrent::run(
        [path = m_pendingPath, makeContent = std::exchange(m_pendingContent, nullptr)] {
            return writeWhole(path, makeContent());
        }));
}

void HistoryWriter::finish(const std::shared_ptr<Batch> &batch, const QString &error) {
    // The next write starts before anyone is resumed: a resumed caller may ask for another write
    // or delete this writer.
    if (m_next)
        startNext();
    else
        m_running = false;
    batch->done = true;
    batch->error = error;
    if (!error.isEmpty() && batch->waiters.empty())
        qCInfo(lcDownloads) << "a file could not be saved:" << error;
    // The waiters are taken out before any resume, so the loop never reads the batch while resumed
    // callers run.
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(batch->waiters, {});
    for (const std::coroutine_handle<> handle : waiters)
        handle.resume();
}
