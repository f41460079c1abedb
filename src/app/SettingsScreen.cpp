/*
 * Keeps the settings page's values in step with the stored preferences and with the parts they
 * steer. The constructor reads each preference and hands it straight to the engine, form, intake
 * and notifier. Each setter then runs the same steps: it normalises the value, skips it when
 * unchanged, stores it through store(), and only on success updates its field, the steered part
 * and the notify signal. The folder value is split in two: m_chosenFolder holds the user's choice,
 * empty for the built-in folder. m_defaultFolder arrives later through setDefaultFolder(), and
 * applyFolder() passes both on.
 */
#include "app/SettingsScreen.h"

#include "app/SettingsSheets.h"
#include "base/Failure.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/FileRevealer.h"
#include "download_manager/DownloadEngine.h"
#include "download_manager/DownloadFolder.h"
#include "download_page/DownloadForm.h"
#include "download_page/LinkIntake.h"
#include "engine/QualityOptions.h"
#include "page_services/StatusLine.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

using Preferences::Key;

namespace {

// Whether the path is the folder or lies inside it, links and ".." resolved.
bool isWithin(const QString &path, const QString &folder) {
    // canonicalFilePath() is empty for a path that does not exist, so a missing path or folder is
    // never counted as within. The added '/' keeps "/a/bc" from matching the folder "/a/b".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && !canonicalFolder.isEmpty() &&
           (canonical == canonicalFolder || canonical.startsWith(canonicalFolder + u'/'));
}

} // namespace

SettingsScreen::SettingsScreen(DownloadEngine *engine, DownloadForm *form, LinkIntake *intake,
                               DesktopNotifier *notifier, SettingsSheets *sheets,
                               StatusLine *status, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_form(form)
    , m_intake(intake)
    , m_notifier(notifier)
    , m_sheets(sheets)
    , m_status(status)
    , m_chosenFolder(Preferences::downloadFolder())
    , m_parallel(Preferences::parallelDownloads())
    , m_speedLimitKiB(Preferences::speedLimitKiB())
    , m_defaultQuality(Preferences::defaultQuality())
    , m_clipboardSuggestion(Preferences::clipboardSuggestion())
    , m_notifications(Preferences::notifications()) {
    // Pushes the stored values out before any view reads them. m_defaultFolder is still empty at
    // this point, so folderPath() may be empty until setDefaultFolder() runs.
    m_engine->setMaxParallelDownloads(m_parallel);
    m_engine->setSpeedLimit(m_speedLimitKiB);
    m_form->setDefaultOptions(optionsFor(m_defaultQuality));
    m_intake->setSuggestionsEnabled(m_clipboardSuggestion);
    m_notifier->setEnabled(m_notifications);
    applyFolder();
}

QString SettingsScreen::folderPath() const {
    // An empty choice means the built-in folder is in force.
    return m_chosenFolder.isEmpty() ? m_defaultFolder : m_chosenFolder;
}

QString SettingsScreen::folderLabel() const {
    return displayPath(folderPath());
}

void SettingsScreen::setDefaultFolder(const QString &folder) {
    // Applied again because folderPath() and the sheets' folder change once the default is known.
    m_defaultFolder = folder;
    applyFolder();
}

void SettingsScreen::applyFolder() {
    // The engine gets only the user's choice, which is empty when the built-in folder is in force.
    m_engine->setDownloadFolder(m_chosenFolder);
    // The Download Folder sheet and the menu show, and open, the folder in force.
    m_sheets->setDownloadsDir(folderPath());
    emit folderChanged();
}

void SettingsScreen::setFolderProblem(const QString &problem) {
    if (m_folderProblem == problem)
        return;
    m_folderProblem = problem;
    emit folderProblemChanged();
}

QString SettingsScreen::chooseFolder(const QVariant &folder) {
    // A path, or a URL (the folder dialog gives a file: URL).
    QString path = folder.toString();
    bool local = true;
    // A one-letter scheme, as in "C:/Videos", leaves the text a path. A non-file URL makes
    // toLocalFile() empty and is refused as not local.
    if (const QUrl url = folder.toUrl();
        folder.metaType().id() == QMetaType::QUrl || url.scheme().size() > 1) {
        local = url.isLocalFile();
        path = url.toLocalFile();
    }
    // The checks run in this order: environment override, then non-local, then the folder's own
    // problems. The first problem found is kept.
    QString problem;
    if (Preferences::isOverridden(Key::DownloadFolder))
        //: %1 is the name of the environment variable that sets the folder.
        problem = tr("The folder is set by %1.")
                      .arg(QString::fromUtf8(Preferences::environmentName(Key::DownloadFolder)));
    else if (!local)
        problem = tr("Only a folder on this computer can be chosen.");
    else
        problem = DownloadFolder::problem(path);
    // The working folders of unfinished downloads are the app's own.
    if (problem.isEmpty() && !m_defaultFolder.isEmpty() &&
        isWithin(path, DownloadRunner::workRoot(m_defaultFolder)))
        problem = tr("This folder holds unfinished downloads.");
    // A refusal is kept in folderProblem and shown on the status line. The stored preference stays
    // untouched.
    if (!problem.isEmpty()) {
        setFolderProblem(problem);
        //: %1 tells why the folder cannot be used.
        m_status->show(tr("Folder not changed: %1").arg(problem), StatusLine::Kind::Problem);
        return problem;
    }
    // Picking the built-in folder, even through a link, stores an empty choice so that
    // folderChosen turns false.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const bool isDefault =
        !m_defaultFolder.isEmpty() && canonical == QFileInfo(m_defaultFolder).canonicalFilePath();
    const QString chosen = isDefault ? QString() : QDir::cleanPath(canonical);
    // Override was ruled out above, so a false result here comes from a caught Failure, whose
    // message the status line now holds.
    if (!store(Key::DownloadFolder, chosen))
        return m_status->text();
    setFolderProblem({});
    m_chosenFolder = chosen;
    applyFolder();
    m_status->show(tr("New downloads go into %1").arg(folderLabel()));
    return {};
}

void SettingsScreen::resetFolder() {
    // Under an environment override nothing changes and no message is shown.
    if (Preferences::isOverridden(Key::DownloadFolder) || !store(Key::DownloadFolder, QString()))
        return;
    setFolderProblem({});
    m_chosenFolder.clear();
    applyFolder();
    m_status->show(tr("New downloads go into %1").arg(folderLabel()));
}

void SettingsScreen::openFolder() {
    m_sheets->openFolder();
}

bool SettingsScreen::store(Key key, const QVariant &value) {
    // A value the environment fixes stays as it is.
    if (Preferences::isOverridden(key))
        return false;
    // Only Failure is caught here. Any other exception passes up to the caller.
    try {
        Preferences::store(key, value);
        return true;
    } catch (const Failure &failure) {
        m_status->show(failure.message(), StatusLine::Kind::Problem);
        return false;
    }
}

void SettingsScreen::setParallelDownloads(int count) {
    // Clamped before comparing, so 20 becomes 16 and does nothing when 16 is already set.
    count = std::clamp(count, 1, 16);
    if (count == m_parallel || !store(Key::ParallelDownloads, count))
        return;
    m_parallel = count;
    m_engine->setMaxParallelDownloads(count);
    emit parallelDownloadsChanged();
}

void SettingsScreen::setSpeedLimitKiB(int kib) {
    // A negative value becomes 0, which means no limit.
    kib = std::max(kib, 0);
    if (kib == m_speedLimitKiB || !store(Key::SpeedLimit, kib))
        return;
    // Takes the value back from the preferences rather than kib, so the field holds what
    // Preferences::speedLimitKiB() returns.
    m_speedLimitKiB = Preferences::speedLimitKiB();
    m_engine->setSpeedLimit(m_speedLimitKiB);
    emit speedLimitKiBChanged();
}

void SettingsScreen::setDefaultQuality(const QString &quality) {
    // An unknown quality is turned away before anything is stored.
    if (quality == m_defaultQuality || !Preferences::isQuality(quality) ||
        !store(Key::DefaultQuality, quality))
        return;
    m_defaultQuality = quality;
    m_form->setDefaultOptions(optionsFor(quality));
    emit defaultQualityChanged();
}

void SettingsScreen::setClipboardSuggestion(bool on) {
    if (on == m_clipboardSuggestion || !store(Key::ClipboardSuggestion, on))
        return;
    m_clipboardSuggestion = on;
    m_intake->setSuggestionsEnabled(on);
    emit clipboardSuggestionChanged();
}

void SettingsScreen::setNotifications(bool on) {
    if (on == m_notifications || !store(Key::Notifications, on))
        return;
    m_notifications = on;
    m_notifier->setEnabled(on);
    emit notificationsChanged();
}

QVariantList SettingsScreen::qualityChoices() const {
    QVariantList choices;
    choices.append(QVariantMap{{QStringLiteral("value"), QStringLiteral("best")},
                               {QStringLiteral("text"), tr("Best available")}});
    // The "value" strings are the same ones optionsFor() and setDefaultQuality() take. "best"
    // comes first and "audio" last.
    for (const int height : Preferences::qualityHeights())
        choices.append(
            QVariantMap{{QStringLiteral("value"), QString::number(height)},
                        {QStringLiteral("text"), //: %1 is a video height in pixels, such as 1080.
                         tr("Up to %1p").arg(height)}});
    choices.append(QVariantMap{{QStringLiteral("value"), QStringLiteral("audio")},
                               {QStringLiteral("text"), tr("Audio only")}});
    return choices;
}

QVariantMap SettingsScreen::fixedBy() const {
    QVariantMap fixed;
    // These names are the keys the views look up. Only overridden keys are inserted, so the map is
    // empty when nothing is fixed.
    const std::pair<const char *, Key> keys[] = {{"folder", Key::DownloadFolder},
                                                 {"parallel", Key::ParallelDownloads},
                                                 {"speed", Key::SpeedLimit},
                                                 {"quality", Key::DefaultQuality},
                                                 {"clipboard", Key::ClipboardSuggestion},
                                                 {"notifications", Key::Notifications}};
    for (const auto &[name, key] : keys) {
        if (Preferences::isOverridden(key))
            fixed.insert(QString::fromUtf8(name),
                         QString::fromUtf8(Preferences::environmentName(key)));
    }
    return fixed;
}

DownloadOptions SettingsScreen::optionsFor(const QString &quality) {
    if (quality == u"best")
        return DownloadOptions{.selector = bestVideoAudioSelector};
    if (quality == u"audio")
        return DownloadOptions{.selector = QStringLiteral("bestaudio/best"), .audioOnly = true};
    // The built-in default stays what it always was.
    if (quality == u"360" || quality.isEmpty())
        return DownloadForm::builtInDefaultOptions();
    // The alternatives are separated by "/" and tried in order. For "1080": video up to 1080
    // pixels high plus the best audio, else one file up to 1080, else anything.
    return DownloadOptions{.selector = QStringLiteral("bestvideo[height<=%1]+bestaudio/"
                                                      "best[height<=%1]/best")
                                           .arg(quality)};
}
