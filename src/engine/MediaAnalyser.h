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
    // Analyses a link as a list (a playlist, channel or feed, or the list a video link names
    // beside its video): the engine's flat listing, which reads the entries' titles without
    // opening each, so that a list of thousands answers in seconds.
    QCoro::Task<MediaInfo> analyzeList(QString link) const;
    // Whether a link names a list by its shape (a playlist, channel or feed address, or a
    // "list" parameter without a video), so that its analysis is the flat listing.
    static bool looksLikeList(const QString &link);

    // The analysis command line for one browser choice; siteCookies are RunCookies' arguments.
    // Without an ffmpeg location, "--ffmpeg-location" is left out. A list's analysis
    // (analyzeList) reads the whole list flat instead of the one video.
    static QStringList commandLine(const BrowserChoice &browser, const QString &link,
                                   const QStringList &siteCookies = {},
                                   const QString &ffmpegLocation = {}, bool list = false);

private:
    struct Run {
        bool succeeded = false;
        QString error;
        QString output;
    };
    QCoro::Task<Run> runOnce(BrowserChoice browser, QString link, bool list) const;
    QCoro::Task<MediaInfo> analyzeAs(QString link, bool list) const;

    QString m_program;
    QString m_siteCookieFile;
    QString m_ffmpegLocation;
};
