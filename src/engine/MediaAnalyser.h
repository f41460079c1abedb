#pragma once

#include "engine/BrowserSessions.h"
#include "engine/MediaInfo.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Analyses one link with the engine program: runs it with "--dump-single-json", first without
// browser cookies and then through the browser sessions while the site refuses access, and
// reads the media's details and download choices from the first answer that succeeds.
class MediaAnalyser {
public:
    explicit MediaAnalyser(QString program);

    // Throws a Failure carrying the last run's error when every run failed, or naming what is
    // wrong with the answer; a program that cannot be started fails at once.
    QCoro::Task<MediaInfo> analyze(QString link) const;

    // The analysis command line for one browser choice.
    static QStringList commandLine(const BrowserChoice &browser, const QString &link);

private:
    struct Run {
        bool succeeded = false;
        QString error;
        QString output;
    };
    QCoro::Task<Run> runOnce(BrowserChoice browser, QString link) const;

    QString m_program;
};
