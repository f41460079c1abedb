#pragma once

#include <QCoroTask>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

// How much of each output stream runToCompletion keeps; what a program says beyond that is
// read and dropped. Standard output holds the engine's JSON answer of an analysis, which for a
// media with many formats and subtitles runs to a few megabytes; standard error holds messages.
struct OutputCaps {
    qsizetype stdoutBytes = 64LL * 1024 * 1024;
    qsizetype stderrBytes = 1024 * 1024;
};

struct ProcessOutcome {
    int exitCode = 0;
    QString stdoutText;
    QString stderrText;
    // Whether a stream said more than its cap and was cut there.
    bool stdoutTruncated = false;
    bool stderrTruncated = false;
};

// Owning handle of a started child process. Deleting it while the child runs stops the child
// (stopProcess with a grace of 5 seconds); the download attempt keeps it to the end.
using ProcessHandle = std::unique_ptr<QProcess, void (*)(QProcess *)>;

// A stream of text lines and its end.
class LineStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isEnded() const { return m_ended; }

signals:
    void line(const QString &text);
    void ended();

protected:
    void finish();

private:
    bool m_ended = false;
    friend class StreamMerger;
};

// The longest line ChannelLines delivers, in UTF-16 code units; the rest of a longer line is
// dropped. The engine's output lines during a download are progress and messages, short.
inline constexpr qsizetype kMaxLineLength = 1024 * 1024;

// Splits one output channel of a process into lines: UTF-8, where a byte that starts no valid
// character reads as U+FFFD (as does a character cut off by the end), lines ending at LF, CR or
// CRLF (also when CR and LF arrive in different chunks), each cut to maxLineLength, the rest
// delivered at the end. How the bytes come in chunks changes nothing.
class ChannelLines : public LineStream {
    Q_OBJECT
public:
    ChannelLines(QProcess *process, QProcess::ProcessChannel channel, QObject *parent,
                 qsizetype maxLineLength = kMaxLineLength);
    // Feeds bytes directly; used by the process hook-up and by tests of the splitter.
    void feed(QByteArrayView bytes);
    void close();

private:
    void readAvailable();
    void splitLines(const QString &text);
    void addToLine(QStringView part);
    void endLine();
    QProcess *m_process = nullptr;
    QProcess::ProcessChannel m_channel;
    qsizetype m_maxLineLength;
    QByteArray m_undecoded;
    QString m_pending;
    bool m_lineFull = false;
    bool m_lastWasCr = false;
};

// Length of the longest prefix of whole, valid UTF-8 characters; `invalid` tells whether a
// malformed sequence follows it (otherwise the rest is an incomplete character).
qsizetype utf8ValidPrefix(QByteArrayView data, bool &invalid);
// Decodes what can be decoded of `bytes`: whole characters, U+FFFD for each byte that starts no
// valid character. An incomplete character at the end stays in `bytes` for more to come.
QString decodeUtf8Prefix(QByteArray &bytes);

// What a child is to the app. Background children (the engine and what it starts) run 10 steps
// nicer than the app, on Linux and macOS, so that downloads never make the window stutter, and
// are contained: nothing of them outlives their run or the app (see below). Normal is for
// programs the user works with, such as the file opener, which may start programs that stay.
enum class ChildPriority { Background, Normal };
inline constexpr int backgroundNiceness = 10;

// Every child starts in a process group of its own, so that stopping it also stops the programs
// it started (the engine's ffmpeg, for one). A background child's group is killed (SIGKILL) as
// soon as the child has ended, whether it was stopped or ended by itself, and every such group
// still there when the app exits is killed then. On Linux a background child is also killed
// when the app ends in any other way (a crash), through the parent-death signal.

// Starts a program directly (no shell), reads both streams to their ends (as UTF-8, keeping
// each up to its cap), waits for the exit. Throws a Failure ("ProcessException") when the
// program cannot be started. A program named by an absolute path gets its own folder first on
// its PATH, so that it finds the programs installed beside it.
QCoro::Task<ProcessOutcome> runToCompletion(QString program, QStringList arguments,
                                            ChildPriority priority = ChildPriority::Background,
                                            OutputCaps caps = {});

// How long a child asked to stop may take before it is killed, unless its owner says otherwise.
inline constexpr std::chrono::milliseconds kDefaultStopGrace{5'000};

// Starts a program directly and returns as soon as it runs; throws when it cannot be started.
QCoro::Task<ProcessHandle> startProcess(QString program, QStringList arguments,
                                        ChildPriority priority = ChildPriority::Background);

// Waits until the process has ended (true) or the limit has passed (false).
QCoro::Task<bool> waitForExit(QProcess *process, std::chrono::milliseconds limit);

// One stream of lines from both output channels (standard output first), ending after both.
// The stream is a child of the process.
LineStream *outputLines(QProcess *process);

// Sends SIGTERM to the process and what it started, when it still runs; reports whether the
// signal was sent.
bool terminate(QProcess *process);
// Asks the process and what it started to stop (terminate) and kills them (SIGKILL) when the
// process still runs after the grace period. Once a background child has ended, what it started
// is killed at once, whatever is left of the grace period.
void stopProcess(QProcess *process, std::chrono::milliseconds grace);

// Removes terminal escape sequences and trims white space.
QString stripAnsi(const QString &text);

// Exit code of a finished process; a child killed by a signal reports minus the signal number.
int exitCodeOf(const QProcess *process);
