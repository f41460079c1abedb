#pragma once

#include <QString>
#include <QStringList>

// The sign-ins made in the Site Login browser, handed to one engine run.
//
// The browser exports its cookies to one file of the support folder. The engine program writes
// its cookie jar back into the file it is given when it exits, so a run never gets that shared
// file: it gets a private copy (owner-only, in an owner-only folder of the support folder) that
// lives exactly as long as this object. Make one per engine run and keep it until the run ends.
class RunCookies {
public:
    // The file the Site Login browser keeps its exported cookies in.
    static QString exportedFile(const QString &supportDir);

    // Copies the exported file when it holds at least one cookie; otherwise, or when the copy
    // cannot be made, the run goes without.
    explicit RunCookies(const QString &supportDir);
    ~RunCookies();
    RunCookies(const RunCookies &) = delete;
    RunCookies &operator=(const RunCookies &) = delete;

    // "--cookies" and the private copy, or nothing when there is no sign-in to pass.
    QStringList arguments() const;

private:
    QString m_copy;
};
