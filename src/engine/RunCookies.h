#pragma once

#include <QString>
#include <QStringList>

// The sign-ins made in the Site Login browser, handed to one engine run.
//
// The browser exports its cookies to one file of the support folder. The engine program writes
// its cookie jar back into the file it is given when it exits, so a run never gets that shared
// file: it gets a private copy (owner-only, in the owner-only folder "run-cookies" beside the
// exported file) that lives exactly as long as this object. Make one per engine run and keep it
// until the run has ended.
class RunCookies {
public:
    // The file the Site Login browser keeps its exported cookies in.
    static QString exportedFile(const QString &supportDir);
    // Removes the copies left behind by an earlier app session that crashed or was killed, or
    // by a run given up while its engine still ran. Only while no run is under way.
    static void removeLeftovers(const QString &exportedFile);

    // Copies the exported file when it holds at least one cookie; otherwise, or when the copy
    // cannot be made, the run goes without. An empty path means no sign-ins at all.
    explicit RunCookies(const QString &exportedFile);
    ~RunCookies();
    RunCookies(const RunCookies &) = delete;
    RunCookies &operator=(const RunCookies &) = delete;

    // "--cookies" and the private copy, or nothing when there is no sign-in to pass.
    QStringList arguments() const;

private:
    QString m_copy;
};
