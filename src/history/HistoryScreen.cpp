/*
 * Keeps the full history the engine published and gives the model only the part whose titles match
 * the filter text. It also turns row actions from the views into file or engine requests that the
 * status line reports. A new history is applied as a snapshot diff, so unchanged rows stay where
 * they are, while a filter change resets the whole model. Row actions look the entry up again by
 * id, because the row the view used may hold another entry by the time the call arrives.
 */
#include "history/HistoryScreen.h"

#include "desktop/FileRevealer.h"
#include "download_manager/DownloadEngine.h"
#include "page_services/StatusLine.h"

HistoryScreen::HistoryScreen(DownloadEngine *engine, StatusLine *status, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_status(status)
    , m_model(new HistoryListModel(this)) {}

void HistoryScreen::applyHistory(const HistoryList &history) {
    // The unfiltered list is kept so a later filter change can be recomputed from it without
    // waiting for a new history.
    m_history = history;
    m_model->applySnapshot(filtered());
}

void HistoryScreen::setFilterText(const QString &text) {
    if (text == m_filterText)
        return;
    m_filterText = text;
    m_model->resetTo(filtered());
    emit filterTextChanged();
}

HistoryList HistoryScreen::filtered() const {
    // Trimmed, so a filter of only spaces lists everything, and "  cat " matches any title
    // containing "cat" in any case.
    const QString wanted = m_filterText.trimmed();
    if (wanted.isEmpty())
        return m_history;
    HistoryList shown;
    for (const HistoryEntry &entry : m_history) {
        if (entry.title.contains(wanted, Qt::CaseInsensitive))
            shown.append(entry);
    }
    return shown;
}

QCoro::Task<> HistoryScreen::openFile(QString outputFile) {
    return m_status->runRequest(this, FileRevealer::openFile(outputFile),
                                tr("Opening with system player"));
}

QCoro::Task<> HistoryScreen::showInFolder(QString outputFile) {
    return m_status->runRequest(this, FileRevealer::showFile(outputFile), tr("Showing in folder"));
}

QCoro::Task<> HistoryScreen::deleteEntry(QString jobId) {
    return m_status->runAction(this, m_engine->deleteHistoryEntry(jobId),
                               tr("Removed from history"));
}

int HistoryScreen::rowOf(int row, const QString &jobId) const {
    // The fast path is taken when the named row still holds that id. Otherwise a linear scan
    // returns the first row with the id. For example, the view sent row 3 for id "b", and a new
    // history moved "b" to row 4: the scan returns 4. When no row has the id, it returns -1.
    if (row >= 0 && row < m_model->rowCount() && m_model->entryAt(row).jobId == jobId)
        return row;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        if (m_model->entryAt(i).jobId == jobId)
            return i;
    }
    return -1;
}

void HistoryScreen::openRow(int row, const QString &jobId) {
    if (const int at = rowOf(row, jobId); at >= 0)
        openFile(m_model->entryAt(at).outputFile);
}

void HistoryScreen::showRow(int row, const QString &jobId) {
    if (const int at = rowOf(row, jobId); at >= 0)
        showInFolder(m_model->entryAt(at).outputFile);
}

void HistoryScreen::deleteRow(int row, const QString &jobId) {
    // Only the id is passed on, so the engine deletes the entry by id wherever its row is now.
    if (rowOf(row, jobId) >= 0)
        deleteEntry(jobId);
}
