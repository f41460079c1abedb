#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class StatusLine;

// The Bridge settings and Download Folder sheets: the bridge URL field with its stored
// preference, and the folder where downloads go, shown with the home folder as "~" and opened
// with the desktop.
class SettingsSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    Q_PROPERTY(
        QString bridgeUrlText READ bridgeUrlText WRITE setBridgeUrlText NOTIFY bridgeUrlTextChanged)
    // Empty until the engine has made the downloads folder.
    Q_PROPERTY(QString folderLabel READ folderLabel NOTIFY folderLabelChanged)
public:
    // Runs the start-up flow again; saving the bridge URL waits for it.
    using Restart = std::function<QCoro::Task<>()>;

    SettingsSheets(StatusLine *status, Restart restart, QObject *parent = nullptr);

    static const QString defaultBridgeUrl;

    QString bridgeUrlText() const { return m_bridgeUrlText; }
    void setBridgeUrlText(const QString &text);
    QString folderLabel() const { return m_folderLabel; }
    void setDownloadsDir(const QString &dir);

    // Puts the stored bridge URL into the field, or keeps the field's text when none is stored.
    // Throws when the preferences store is not available.
    void loadBridgeUrl();
    QCoro::Task<> saveBridge();
    QCoro::Task<> openDownloadsFolder();

    // Entry points for the views.
    Q_INVOKABLE void saveBridgeSettings();
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void openFolder();

signals:
    void bridgeUrlTextChanged();
    void folderLabelChanged();

private:
    QCoro::Task<> storeBridgeUrl();

    StatusLine *m_status;
    Restart m_restart;
    QString m_bridgeUrlText = defaultBridgeUrl;
    QString m_downloadsDir;
    QString m_folderLabel;
};
