#pragma once

#include "download_manager/Records.h"

#include <QHash>
#include <QObject>
#include <QString>

// Tells the desktop about a job that ends while the app is in the background: "Download
// complete" or "Download failed", with the job's title (and, for a failure, why), as a desktop
// notification. On Linux it goes to the notifications service on the session bus
// (org.freedesktop.Notifications); on macOS to the notification centre. Where the desktop has no
// such service, nothing is shown and nothing is said. A job the user cancelled gives none.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);

    // Takes a job list as the engine published it; a job that ran in the last list and has
    // ended in this one is told about when the app is not active.
    void applyJobs(const JobList &jobs);
    // Whether notifications are shown at all (a setting).
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    void notify(const QString &summary, const QString &body);

    QHash<QString, JobState> m_states;
    bool m_active = true;
    bool m_enabled = true;
};
