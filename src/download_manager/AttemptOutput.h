#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Follows the output of one download attempt line by line: what each line shows in the job's
// row, the last lines for a failure text, and the file path, title and thumbnail that the
// engine prints once the finished file is in place.
class AttemptOutput {
public:
    // The title until the engine prints one.
    static const QString preparingTitle;

    explicit AttemptOutput(QString downloadsDir);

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

    const QString &title() const { return m_title; }
    const QString &thumbnail() const { return m_thumbnail; }
    const QString &filePath() const { return m_filePath; }
    // What a run that exited with this code reports: its last lines, or the code when it
    // printed nothing.
    QString failureText(int exitCode) const;

private:
    QString m_downloadsDir;
    QString m_title = preparingTitle;
    QString m_thumbnail;
    QString m_filePath;
    QStringList m_tail;
};
