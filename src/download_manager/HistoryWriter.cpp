#include "download_manager/HistoryWriter.h"

#include "base/Failure.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

HistoryWriter::HistoryWriter(QObject *parent)
    : QObject(parent) {}

QString HistoryWriter::writeWhole(const QString &path, const QByteArray &content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString() + QStringLiteral(", path = '") + path + u'\'';
    if (file.write(content) != content.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error + QStringLiteral(", path = '") + path + u'\'';
    }
    if (!file.commit())
        return file.errorString() + QStringLiteral(", path = '") + path + u'\'';
    return {};
}

QCoro::Task<> HistoryWriter::write(QString path, QByteArray content) {
    const quint64 generation = ++m_requested;
    m_pendingPath = path;
    m_pendingContent = std::move(content);
    QPointer<HistoryWriter> self(this);
    QString error;

    if (!m_running) {
        m_running = true;
        while (m_finished < m_requested) {
            const quint64 batch = m_requested;
            const bool mine = generation > m_finished && generation <= batch;
            const QString batchPath = m_pendingPath;
            const QByteArray batchContent = std::exchange(m_pendingContent, QByteArray());
            const QString batchError =
                co_await QtConcurrent::run(&HistoryWriter::writeWhole, batchPath, batchContent);
            if (!self)
                co_return;
            m_finished = batch;
            m_lastBatchError = batchError;
            if (mine)
                error = batchError;
            emit batchFinished();
        }
        m_running = false;
    } else {
        // Each batch covers every generation asked for since the previous one; waiters are
        // resumed from inside batchFinished, so m_lastBatchError belongs to the batch that
        // covered this content.
        while (self && m_finished < generation)
            co_await qCoro(this, &HistoryWriter::batchFinished);
        if (!self)
            co_return;
        error = m_lastBatchError;
    }
    if (!error.isEmpty())
        throw Failure(error, FailureKind::FileSystem);
}
