#include "HistoryScreen.h"

#include "app/Failure.h"
#include "app/StatusLine.h"
#include "engine/DownloadEngine.h"

#include <QPointer>

HistoryScreen::HistoryScreen(DownloadEngine *engine, StatusLine *status, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_status(status)
    , m_model(new HistoryListModel(this)) {}

void HistoryScreen::applyHistory(const HistoryList &history) {
    m_model->applySnapshot(history);
}

QCoro::Task<> HistoryScreen::openFile(QString outputFile) {
    QPointer<HistoryScreen> self(this);
    std::exception_ptr error;
    try {
        co_await m_engine->openFile(outputFile);
        if (!self)
            co_return;
        m_status->show(QStringLiteral("Opening with system player"));
    } catch (...) {
        error = std::current_exception();
    }
    if (self && error)
        m_status->showError(errorText(error));
}

QCoro::Task<> HistoryScreen::deleteEntry(QString jobId) {
    QPointer<HistoryScreen> self(this);
    co_await m_engine->deleteHistoryEntry(jobId);
    if (!self)
        co_return;
    m_status->show(QStringLiteral("Removed from history"));
}

void HistoryScreen::openRow(int row) {
    if (row >= 0 && row < m_model->rowCount())
        openFile(m_model->entryAt(row).outputFile);
}

void HistoryScreen::deleteRow(int row) {
    if (row >= 0 && row < m_model->rowCount())
        deleteEntry(m_model->entryAt(row).jobId);
}
