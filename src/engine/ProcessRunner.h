#pragma once

#include <QCoroTask>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

struct ProcessOutcome {
    int exitCode = 0;
    QString stdoutText;
    QString stderrText;
};

// Owning handle of a started child process. Deleting it while the child runs stops the child
// (stopProcess with a grace of 5 seconds); the download attempt keeps it to the end.
using ProcessHandle = std::unique_ptr<QProcess, void (*)(QProcess *)>;

// A stream of text lines: values, errors (the stream keeps going after one) and its end.
class LineStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isEnded() const { return m_ended; }

signals:
    void line(const QString &text);
    void error(const QString &text);
    void ended();

protected:
    void finish();

private:
    bool m_ended = false;
    friend class StreamMerger;
};

// Splits one output channel of a process into lines: strict UTF-8, lines ending at LF, CR or
// CRLF (also when CR and LF arrive in different chunks), the rest delivered at the end.
class ChannelLines : public LineStream {
    Q_OBJECT
public:
    ChannelLines(QProcess *process, QProcess::ProcessChannel channel, QObject *parent);
    // Feeds bytes directly; used by the process hook-up and by tests of the splitter.
    void feed(QByteArrayView bytes);
    void close();

private:
    void readAvailable();
    void splitLines(const QString &text);
    QProcess *m_process = nullptr;
    QProcess::ProcessChannel m_channel;
    QByteArray m_undecoded;
    QString m_pending;
    bool m_lastWasCr = false;
    bool m_failed = false;
};

// Length of the longest prefix of whole, valid UTF-8 characters; `invalid` tells whether a
// malformed sequence follows it (otherwise the rest is an incomplete character).
qsizetype utf8ValidPrefix(QByteArrayView data, bool &invalid);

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

// Starts a program directly (no shell), reads both streams to their ends, waits for the exit.
// Throws a Failure ("ProcessException") when the program cannot be started. A program named by
// an absolute path gets its own folder first on its PATH, so that it finds the programs
// installed beside it.
QCoro::Task<ProcessOutcome> runToCompletion(QString program, QStringList arguments,
                                            ChildPriority priority = ChildPriority::Background);

// Starts a program directly and returns as soon as it runs; throws when it cannot be started.
QCoro::Task<ProcessHandle> startProcess(QString program, QStringList arguments,
                                        ChildPriority priority = ChildPriority::Background);

// One stream of lines from both output channels (standard output first), ending after both.
// The stream is a child of the process.
LineStream *outputLines(QProcess *process);

// One stream carrying everything from the given streams; ends when all of them have ended.
LineStream *mergeStreams(const QList<LineStream *> &streams, QObject *parent);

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
