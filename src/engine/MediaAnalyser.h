#pragma once

#include "engine/BrowserSessions.h"
#include "engine/MediaInfo.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Analyses one link with the engine program: runs it with "--dump-single-json", first without
// browser cookies and then through the browser sessions while the site refuses access, and
// reads the media's details and download choices from the first answer that succeeds. Every
// run also gets the Site Login sign-ins, when there are any (RunCookies), and the place of
// ffmpeg, when one was found (FfmpegLocator).
class MediaAnalyser {
public:
    // siteCookieFile: the Site Login browser's exported cookies; empty for none.
    // ffmpegLocation: FfmpegProgram::location; empty when none was found.
    explicit MediaAnalyser(QString program, QString siteCookieFile = {},
                           QString ffmpegLocation = {});

    // Throws a Failure carrying the last run's error when every run failed, or naming what is
    // wrong with the answer (one past OutputCaps' limit of standard output is not read); a
    // program that cannot be started fails at once.
    QCoro::Task<MediaInfo> analyze(QString link) const;

    // The analysis command line for one browser choice; siteCookies are RunCookies' arguments.
    // Without an ffmpeg location, "--ffmpeg-location" is left out.
    static QStringList commandLine(const BrowserChoice &browser, const QString &link,
                                   const QStringList &siteCookies = {},
                                   const QString &ffmpegLocation = {});

private:
    struct Run {
        bool succeeded = false;
        QString error;
        QString output;
    };
    QCoro::Task<Run> runOnce(BrowserChoice browser, QString link) const;

    QString m_program;
    QString m_siteCookieFile;
    QString m_ffmpegLocation;
};
