#pragma once

#include "download_manager/Records.h"
#include "history/HistoryListModel.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class DownloadEngine;
class StatusLine;

// The History page: the completed downloads, opening one with the system, showing one in its
// folder, and deleting one together with its file.
class HistoryScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    Q_PROPERTY(HistoryListModel *model READ model CONSTANT)
    // Only the entries whose title holds this text (any case) are listed; all when empty.
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
public:
    HistoryScreen(DownloadEngine *engine, StatusLine *status, QObject *parent = nullptr);

    HistoryListModel *model() const { return m_model; }
    // Takes a history list as the engine published it.
    void applyHistory(const HistoryList &history);
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);

    QCoro::Task<> openFile(QString outputFile);
    QCoro::Task<> showInFolder(QString outputFile);
    QCoro::Task<> deleteEntry(QString jobId);

    // Entry points for the views (fire and forget), by row of the model and the id of the
    // entry the view showed there. When a new history arrived in between and the row now holds
    // another entry, the first entry with that id is used; when none is left, nothing happens.
    Q_INVOKABLE void openRow(int row, const QString &jobId);
    Q_INVOKABLE void showRow(int row, const QString &jobId);
    Q_INVOKABLE void deleteRow(int row, const QString &jobId);

signals:
    void filterTextChanged();

private:
    int rowOf(int row, const QString &jobId) const;
    HistoryList filtered() const;

    DownloadEngine *m_engine;
    StatusLine *m_status;
    HistoryListModel *m_model;
    HistoryList m_history;
    QString m_filterText;
};
