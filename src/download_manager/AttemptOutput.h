#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Follows the output of one download attempt line by line: what each line shows in the job's
// row, the last lines for a failure text, and the file path, title and thumbnail that the
// engine prints once the finished file is in place. Those three come only from the engine's
// own print lines, which carry a prefix of their own (printTemplates()), never from warnings
// or other chatter.
class AttemptOutput {
public:
    // The "--print" values that make the engine report the finished file, title and
    // thumbnail in lines this class recognises.
    static QStringList printTemplates();

    struct Reading {
        // False for a line that is empty once cleaned: it shows nothing and is not output.
        bool isOutput = false;
        // The job's new status (the cleaned line) for a progress, destination or merge line.
        std::optional<QString> status;
        // The fraction done that a progress line reports, 0 to 1.
        std::optional<double> progress;
    };
    // Reads one raw output line (terminal escapes and surrounding white space are removed).
    Reading read(const QString &rawLine);

    // None until the engine prints one.
    const std::optional<QString> &title() const { return m_title; }
    const QString &thumbnail() const { return m_thumbnail; }
    const QString &filePath() const { return m_filePath; }
    // True when the engine said that it cannot merge formats because ffmpeg is missing.
    bool reportsMissingFfmpeg() const { return m_missingFfmpeg; }
    // True when a step after the download (a conversion, embedding) said it failed.
    bool reportsPostprocessingFailure() const { return m_postprocessingFailed; }
    // What a run that exited with this code reports: its last lines, or the code when it
    // printed nothing.
    QString failureText(int exitCode) const;

private:
    std::optional<QString> m_title;
    QString m_thumbnail;
    QString m_filePath;
    QStringList m_tail;
    bool m_missingFfmpeg = false;
    bool m_postprocessingFailed = false;
};
