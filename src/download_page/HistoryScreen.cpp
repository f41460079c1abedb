/*
 * Connects the history list view to the engine: applyHistory replaces the model's rows with a
 * snapshot, and openRow and deleteRow look up a row's output file or job id and pass the engine's
 * task to the status line's runAction with the message to report.
 */
#include "HistoryScreen.h"

#include "app/StatusLine.h"
#include "download_manager/DownloadEngine.h"

HistoryScreen::HistoryScreen(DownloadEngine *engine, StatusLine *status, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_status(status)
    , m_model(new HistoryListModel(this)) {}

void HistoryScreen::applyHistory(const HistoryList &history) {
    m_model->applySnapshot(history);
}

QCoro::Task<> HistoryScreen::openFile(QString outputFile) {
    return m_status->runAction(this, m_engine->openFile(outputFile),
                               QStringLiteral("Opening with system player"));
}

QCoro::Task<> HistoryScreen::deleteEntry(QString jobId) {
    return m_status->runAction(this, m_engine->deleteHistoryEntry(jobId),
                               QStringLiteral("Removed from history"));
}

void HistoryScreen::openRow(int row) {
    // Rows outside the model are ignored, and the returned task is dropped rather than awaited, so
    // the view's call returns at once.
    if (row >= 0 && row < m_model->rowCount())
        openFile(m_model->entryAt(row).outputFile);
}

void HistoryScreen::deleteRow(int row) {
    if (row >= 0 && row < m_model->rowCount())
        deleteEntry(m_model->entryAt(row).jobId);
}
