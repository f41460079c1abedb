#pragma once

#include "base/Preferences.h"
#include "download_manager/DownloadOptions.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class DesktopNotifier;
class DownloadEngine;
class DownloadForm;
class LinkIntake;
class SettingsSheets;
class StatusLine;

// The Settings page: the download folder, how many downloads run at once, the speed limit, the
// default quality, the clipboard suggestion and notifications. Each value is stored in the
// preferences (Preferences) and handed at once to the part it steers; a value the environment
// overrides is shown as fixed and cannot be changed here.
class SettingsScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    // The folder finished downloads go into, with the home folder as "~"; empty until known.
    Q_PROPERTY(QString folderLabel READ folderLabel NOTIFY folderChanged)
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY folderChanged)
    // The same as a file: URL, where the folder dialog starts.
    Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY folderChanged)
    // Whether a folder of the user's choice is in force (not the built-in one).
    Q_PROPERTY(bool folderChosen READ folderChosen NOTIFY folderChanged)
    // Why the last folder offered was refused; empty when it was taken.
    Q_PROPERTY(QString folderProblem READ folderProblem NOTIFY folderProblemChanged)
    Q_PROPERTY(int parallelDownloads READ parallelDownloads WRITE setParallelDownloads NOTIFY
                   parallelDownloadsChanged)
    // KiB per second and download; 0 for no limit.
    Q_PROPERTY(
        int speedLimitKiB READ speedLimitKiB WRITE setSpeedLimitKiB NOTIFY speedLimitKiBChanged)
    // "best", "audio" or a maximum height ("1080"); qualityChoices lists them with their texts.
    Q_PROPERTY(QString defaultQuality READ defaultQuality WRITE setDefaultQuality NOTIFY
                   defaultQualityChanged)
    Q_PROPERTY(QVariantList qualityChoices READ qualityChoices CONSTANT)
    Q_PROPERTY(bool clipboardSuggestion READ clipboardSuggestion WRITE setClipboardSuggestion NOTIFY
                   clipboardSuggestionChanged)
    Q_PROPERTY(
        bool notifications READ notifications WRITE setNotifications NOTIFY notificationsChanged)
    // The settings fixed by the environment, by name ("folder", "parallel", "speed", "quality",
    // "clipboard", "notifications"), each with the variable that fixes it.
    Q_PROPERTY(QVariantMap fixedBy READ fixedBy CONSTANT)
public:
    SettingsScreen(DownloadEngine *engine, DownloadForm *form, LinkIntake *intake,
                   DesktopNotifier *notifier, SettingsSheets *sheets, StatusLine *status,
                   QObject *parent = nullptr);

    QString folderLabel() const;
    QString folderPath() const;
    QUrl folderUrl() const { return QUrl::fromLocalFile(folderPath()); }
    bool folderChosen() const { return !m_chosenFolder.isEmpty(); }
    QString folderProblem() const { return m_folderProblem; }
    int parallelDownloads() const { return m_parallel; }
    void setParallelDownloads(int count);
    int speedLimitKiB() const { return m_speedLimitKiB; }
    void setSpeedLimitKiB(int kib);
    QString defaultQuality() const { return m_defaultQuality; }
    void setDefaultQuality(const QString &quality);
    QVariantList qualityChoices() const;
    bool clipboardSuggestion() const { return m_clipboardSuggestion; }
    void setClipboardSuggestion(bool on);
    bool notifications() const { return m_notifications; }
    void setNotifications(bool on);
    QVariantMap fixedBy() const;

    // The built-in downloads folder, once the engine has made it.
    void setDefaultFolder(const QString &folder);
    // What "Download selected" takes with no row chosen, for a default quality.
    static DownloadOptions optionsFor(const QString &quality);

    // Takes a folder (a path or a file: URL, as the folder dialog gives it) for finished
    // downloads; returns why it was refused, or an empty text when it was taken. The built-in
    // folder itself counts as going back to it.
    Q_INVOKABLE QString chooseFolder(const QVariant &folder);
    // Finished downloads go into the built-in folder again.
    Q_INVOKABLE void resetFolder();
    Q_INVOKABLE void openFolder();

signals:
    void folderChanged();
    void folderProblemChanged();
    void parallelDownloadsChanged();
    void speedLimitKiBChanged();
    void defaultQualityChanged();
    void clipboardSuggestionChanged();
    void notificationsChanged();

private:
    // Stores the value; false (and the status line says why) when that failed.
    bool store(Preferences::Key key, const QVariant &value);
    void applyFolder();
    void setFolderProblem(const QString &problem);

    DownloadEngine *m_engine;
    DownloadForm *m_form;
    LinkIntake *m_intake;
    DesktopNotifier *m_notifier;
    SettingsSheets *m_sheets;
    StatusLine *m_status;
    QString m_defaultFolder;
    QString m_chosenFolder;
    QString m_folderProblem;
    int m_parallel = 4;
    int m_speedLimitKiB = 0;
    QString m_defaultQuality;
    bool m_clipboardSuggestion = true;
    bool m_notifications = true;
};
