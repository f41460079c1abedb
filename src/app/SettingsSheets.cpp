/*
 * Backs the bridge and download-folder sheets. The bridge URL field starts at the default,
 * loadBridgeUrl() replaces it with a stored value, and saving trims it, stores it and awaits the
 * restart flow. The downloads folder comes in through setDownloadsDir() and is opened with the
 * file revealer. Both save and open run through the status line, which takes the tasks.
 */
#include "app/SettingsSheets.h"

#include "base/Failure.h"
#include "desktop/FileRevealer.h"
#include "page_services/StatusLine.h"

#include <QSettings>

// Also the field's text before anything is loaded.
const QString SettingsSheets::defaultBridgeUrl = QStringLiteral("http://127.0.0.1:8008");

namespace {

const QString kBridgeUrlKey = QStringLiteral("bridgeUrl");

QSettings preferences() {
    return QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"));
}

} // namespace

SettingsSheets::SettingsSheets(StatusLine *status, Restart restart, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_restart(std::move(restart)) {}

void SettingsSheets::setBridgeUrlText(const QString &text) {
    if (m_bridgeUrlText == text)
        return;
    m_bridgeUrlText = text;
    emit bridgeUrlTextChanged();
}

// The path is always updated so opening uses the latest folder, even when its label stays the
// same.
void SettingsSheets::setDownloadsDir(const QString &dir) {
    m_downloadsDir = dir;
    const QString label = displayPath(dir);
    if (m_folderLabel == label)
        return;
    m_folderLabel = label;
    emit folderLabelChanged();
}

void SettingsSheets::loadBridgeUrl() {
    QSettings settings = preferences();
    if (settings.status() != QSettings::NoError)
        throw Failure(tr("The preferences store is not available"));
    const QVariant stored = settings.value(kBridgeUrlKey);
    // An absent key leaves the field as it is.
    if (stored.isValid())
        setBridgeUrlText(stored.toString());
}

QCoro::Task<> SettingsSheets::saveBridge() {
    return m_status->runAction(this, storeBridgeUrl());
}

QCoro::Task<> SettingsSheets::storeBridgeUrl() {
    QString value = m_bridgeUrlText.trimmed();
    if (value.endsWith(u'/'))
        value.chop(1);
    if (value.isEmpty())
        co_return;
    {
        QSettings settings = preferences();
        settings.setValue(kBridgeUrlKey, value);
        // Syncs before checking the status, so a failed write throws before the saved message and
        // the restart.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw Failure(tr("The bridge URL could not be stored"));
    }
    m_status->show(tr("Bridge URL saved"));
    // Awaited, so saving completes only after the start-up flow has run again.
    co_await m_restart();
}

void SettingsSheets::saveBridgeSettings() {
    // The returned task is not awaited here.
    saveBridge();
}

void SettingsSheets::chooseFolder() {
    m_status->show(tr("Download folder picker is Android only"), StatusLine::Kind::Notice);
}

QCoro::Task<> SettingsSheets::openDownloadsFolder() {
    // m_downloadsDir is empty until setDownloadsDir() has been called.
    return m_status->runRequest(this, FileRevealer::openFolder(m_downloadsDir),
                                tr("Opening the download folder"));
}

void SettingsSheets::openFolder() {
    openDownloadsFolder();
}
