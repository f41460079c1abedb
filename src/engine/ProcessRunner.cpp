#include "engine/ProcessRunner.h"

#include "base/Failure.h"
#include "engine/SignalWait.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <csignal>
#include <optional>

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include <cstdlib>
#include <mutex>
#include <set>

namespace {

void deleteProcess(QProcess *process) {
    if (!process)
        return;
    // Nobody reads a child whose handle is gone (its run ended early, by a failure for
    // example): it is stopped, with SIGTERM and then SIGKILL. The QProcess object goes once the
    // child has exited, so that its pipes are drained and it is reaped.
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->setParent(nullptr);
        stopProcess(process, kDefaultStopGrace);
        return;
    }
    process->deleteLater();
}

// Resumes the coroutine when the process has started or failed to start, whichever comes first.
struct StartedAwaiter {
    QProcess *process;
    std::optional<bool> outcome;
    QMetaObject::Connection started;
    QMetaObject::Connection failed;

    bool await_ready() {
        if (process->state() == QProcess::Running)
            outcome = true;
        else if (process->state() == QProcess::NotRunning)
            outcome = false;
        return outcome.has_value();
    }
    void await_suspend(std::coroutine_handle<> handle) {
        auto finish = [this, handle](bool ok) {
            QObject::disconnect(started);
            QObject::disconnect(failed);
            outcome = ok;
            handle.resume();
        };
        started =
            QObject::connect(process, &QProcess::started, process, [finish] { finish(true); });
        failed = QObject::connect(process, &QProcess::errorOccurred, process,
                                  [finish](QProcess::ProcessError error) {
                                      if (error == QProcess::FailedToStart)
                                          finish(false);
                                  });
    }
    bool await_resume() const { return *outcome; }
};

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
// The process groups of the background children that have not ended yet. Whatever of them is
// left when the app ends goes with it (killed at exit); a child's group is killed as soon as
// the child itself has ended, so that nothing it started outlives its run.
class LiveGroups {
public:
    static LiveGroups &instance() {
        // Never destroyed: the exit handler may run after static objects are gone.
        static LiveGroups *groups = [] {
            auto *made = new LiveGroups;
            std::atexit([] { LiveGroups::instance().killAll(); });
            return made;
        }();
        return *groups;
    }
    void add(pid_t group) {
        const std::lock_guard lock(m_mutex);
        m_groups.insert(group);
    }
    // Kills what is left of the group of a child that has ended, and forgets it. The child was
    // its leader and has been reaped, so its id is free for reuse only once the group is empty;
    // until then no other process can take it.
    void end(pid_t group) {
        const std::lock_guard lock(m_mutex);
        if (m_groups.erase(group) > 0)
            (void)::kill(-group, SIGKILL);
    }

private:
    void killAll() {
        const std::lock_guard lock(m_mutex);
        for (const pid_t group : m_groups)
            (void)::kill(-group, SIGKILL);
        m_groups.clear();
    }
    std::mutex m_mutex;
    std::set<pid_t> m_groups;
};
#endif

// Starting a child copies the app's memory map, which takes a few milliseconds; a burst of
// starts (a pasted message with 50 links) would hold up the window for all of them together.
// Starts therefore get turns at least a frame apart; a lone start waits for nothing.
QCoro::Task<> waitForStartTurn() {
    constexpr qint64 spacingMs = 16;
    thread_local const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    thread_local qint64 nextTurnMs = 0;
    const qint64 now = clock.elapsed();
    const qint64 turn = std::max(now, nextTurnMs);
    nextTurnMs = turn + spacingMs;
    if (turn > now)
        co_await QCoro::sleepFor(std::chrono::milliseconds(turn - now));
}

QCoro::Task<ProcessHandle> launch(QString program, QStringList arguments, QIODevice::OpenMode mode,
                                  ChildPriority priority) {
    co_await waitForStartTurn();
    ProcessHandle process(new QProcess, &deleteProcess);
    const bool background = priority == ChildPriority::Background;
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    // Runs in the child between fork and exec: only async-signal-safe calls. A failure of
    // setpgid or nice leaves the child in the app's group or at its priority, which is harmless.
    const pid_t app = ::getpid();
    process->setChildProcessModifier([background, app] {
        (void)::setpgid(0, 0);
        if (!background)
            return;
        (void)::nice(backgroundNiceness);
#ifdef Q_OS_LINUX
        // The child is killed when the app ends, even when the app crashes. (The signal comes
        // when the thread that started the child ends: children are started on the GUI
        // thread.) An app that ended before the signal was set cannot send it any more.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != app)
            ::_exit(127);
#else
        Q_UNUSED(app);
#endif
    });
#else
    Q_UNUSED(background);
#endif
    const QFileInfo file(program);
    if (file.isAbsolute()) {
        // What is installed beside the program (the JavaScript runtime beside the engine) is
        // found first, whatever PATH the app was given: a desktop session may give little.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString path = environment.value(QStringLiteral("PATH"));
        environment.insert(QStringLiteral("PATH"),
                           QDir::toNativeSeparators(file.absolutePath()) +
                               (path.isEmpty() ? QString() : QDir::listSeparator() + path));
        process->setProcessEnvironment(environment);
    }
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(mode);
    const bool started = co_await StartedAwaiter{process.get(), {}, {}, {}};
    if (!started) {
        throw Failure(process->errorString() + QStringLiteral("\n  Command: ") + program +
                          (arguments.isEmpty() ? QString() : u' ' + arguments.join(u' ')),
                      FailureKind::Process);
    }
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    if (background && process->processId() > 0) {
        const auto group = static_cast<pid_t>(process->processId());
        LiveGroups::instance().add(group);
        QObject::connect(process.get(), &QProcess::finished, process.get(),
                         [group] { LiveGroups::instance().end(group); });
    }
#endif
    co_return process;
}

} // namespace

qsizetype utf8ValidPrefix(QByteArrayView data, bool &invalid) {
    invalid = false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    const qsizetype size = data.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            invalid = true;
            return i;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= size)
                return i; // incomplete: wait for more bytes
            const unsigned char c = bytes[i + k];
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (c < min || c > max) {
                invalid = true;
                return i;
            }
        }
        i += length;
    }
    return i;
}

class StreamMerger : public LineStream {
public:
    StreamMerger(const QList<LineStream *> &inputs, QObject *parent)
        : LineStream(parent)
        , m_open(static_cast<int>(inputs.size())) {
        for (LineStream *input : inputs) {
            connect(input, &LineStream::line, this, &LineStream::line);
            connect(input, &LineStream::ended, this, [this] {
                if (--m_open == 0)
                    finish();
            });
            if (input->isEnded())
                --m_open;
        }
        if (m_open == 0)
            QMetaObject::invokeMethod(
                this, [this] { finish(); }, Qt::QueuedConnection);
    }

private:
    int m_open;
};

void LineStream::finish() {
    if (m_ended)
        return;
    m_ended = true;
    emit ended();
}

QString decodeUtf8Prefix(QByteArray &bytes) {
    QString text;
    qsizetype at = 0;
    for (;;) {
        bool invalid = false;
        const QByteArrayView rest = QByteArrayView(bytes).sliced(at);
        const qsizetype valid = utf8ValidPrefix(rest, invalid);
        text += QString::fromUtf8(rest.first(valid));
        at += valid;
        if (!invalid)
            break;
        text += QChar(QChar::ReplacementCharacter);
        ++at;
    }
    bytes.remove(0, at);
    return text;
}

ChannelLines::ChannelLines(QProcess *process, QProcess::ProcessChannel channel, QObject *parent,
                           qsizetype maxLineLength)
    : LineStream(parent)
    , m_process(process)
    , m_channel(channel)
    , m_maxLineLength(maxLineLength) {
    if (!process)
        return;
    const auto signal = channel == QProcess::StandardOutput ? &QProcess::readyReadStandardOutput
                                                            : &QProcess::readyReadStandardError;
    connect(process, signal, this, &ChannelLines::readAvailable);
    connect(process, &QProcess::finished, this, [this] {
        readAvailable();
        close();
    });
    // Output that arrived before this reader existed has had its ready signal already; it is
    // read on the next turn of the event loop, once the caller has connected.
    const bool ended = process->state() == QProcess::NotRunning;
    QMetaObject::invokeMethod(
        this,
        [this, ended] {
            readAvailable();
            if (ended)
                close();
        },
        Qt::QueuedConnection);
}

void ChannelLines::readAvailable() {
    const QByteArray bytes = m_channel == QProcess::StandardOutput
                                 ? m_process->readAllStandardOutput()
                                 : m_process->readAllStandardError();
    if (!bytes.isEmpty())
        feed(bytes);
}

void ChannelLines::feed(QByteArrayView bytes) {
    if (isEnded())
        return;
    m_undecoded.append(bytes.data(), bytes.size());
    splitLines(decodeUtf8Prefix(m_undecoded));
}

void ChannelLines::splitLines(const QString &text) {
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') {
            m_lastWasCr = false;
            continue;
        }
        if (c == u'\n' && m_lastWasCr) {
            // The LF of a CRLF whose CR already ended the line (possibly in an earlier chunk).
            m_lastWasCr = false;
            start = i + 1;
            continue;
        }
        addToLine(QStringView(text).mid(start, i - start));
        endLine();
        start = i + 1;
        m_lastWasCr = (c == u'\r');
    }
    if (start < size)
        addToLine(QStringView(text).mid(start));
}

void ChannelLines::addToLine(QStringView part) {
    if (m_lineFull)
        return;
    const qsizetype room = m_maxLineLength - m_pending.size();
    if (part.size() < room) {
        m_pending.append(part);
        return;
    }
    // The line is cut here; whatever else comes before its end is dropped.
    m_pending.append(part.first(room));
    if (!m_pending.isEmpty() && m_pending.back().isHighSurrogate())
        m_pending.chop(1);
    m_lineFull = true;
}

void ChannelLines::endLine() {
    emit line(m_pending);
    m_pending.clear();
    m_lineFull = false;
}

void ChannelLines::close() {
    if (isEnded())
        return;
    if (!m_undecoded.isEmpty()) {
        // The stream ended inside a character.
        m_undecoded.clear();
        addToLine(QStringView(u"\uFFFD"));
    }
    if (!m_pending.isEmpty() || m_lineFull)
        endLine();
    finish();
}

namespace {

// Adds a chunk of output to what is kept of it, up to `cap` bytes.
void keep(QByteArray &kept, const QByteArray &chunk, qsizetype cap, bool &truncated) {
    const qsizetype room = cap - kept.size();
    if (chunk.size() > room) {
        truncated = true;
        kept.append(chunk.first(std::max<qsizetype>(room, 0)));
        return;
    }
    kept.append(chunk);
}

} // namespace

QCoro::Task<ProcessOutcome> runToCompletion(QString program, QStringList arguments,
                                            ChildPriority priority, OutputCaps caps) {
    ProcessHandle process = co_await launch(program, arguments, QIODevice::ReadWrite, priority);
    QProcess *child = process.get();
    child->closeWriteChannel();
    // Both streams are taken as they come, so that what is past a cap is never held.
    ProcessOutcome outcome;
    QByteArray out;
    QByteArray err;
    const auto take = [&] {
        keep(out, child->readAllStandardOutput(), caps.stdoutBytes, outcome.stdoutTruncated);
        keep(err, child->readAllStandardError(), caps.stderrBytes, outcome.stderrTruncated);
    };
    QObject context; // disconnects the readers below when the run ends
    QObject::connect(child, &QProcess::readyReadStandardOutput, &context, take);
    QObject::connect(child, &QProcess::readyReadStandardError, &context, take);
    take();
    if (child->state() != QProcess::NotRunning)
        co_await qCoro(child, &QProcess::finished);
    take();
    outcome.exitCode = exitCodeOf(child);
    outcome.stdoutText = QString::fromUtf8(out);
    outcome.stderrText = QString::fromUtf8(err);
    co_return outcome;
}

QCoro::Task<ProcessHandle> startProcess(QString program, QStringList arguments,
                                        ChildPriority priority) {
    ProcessHandle process = co_await launch(program, arguments, QIODevice::ReadWrite, priority);
    process->closeWriteChannel();
    co_return process;
}

QCoro::Task<bool> waitForExit(QProcess *process, std::chrono::milliseconds limit) {
    if (!process || process->state() == QProcess::NotRunning)
        co_return true;
    co_return co_await signalOrTimeout(process, &QProcess::finished, limit);
}

LineStream *outputLines(QProcess *process) {
    auto *out = new ChannelLines(process, QProcess::StandardOutput, process);
    auto *err = new ChannelLines(process, QProcess::StandardError, process);
    // One stream carrying both; it ends when both have ended.
    return new StreamMerger({out, err}, process);
}

namespace {

// Sends the signal to the child's process group (it leads one, see launch), or to the child
// alone when that fails. Only while the child has not been reaped, so that its id is still its.
bool signalChild(QProcess *process, int signal) {
    if (!process || process->state() == QProcess::NotRunning)
        return false;
    const qint64 pid = process->processId();
    if (pid <= 0)
        return false;
    const auto id = static_cast<pid_t>(pid);
    return ::kill(-id, signal) == 0 || ::kill(id, signal) == 0;
}

} // namespace

bool terminate(QProcess *process) {
    return signalChild(process, SIGTERM);
}

void stopProcess(QProcess *process, std::chrono::milliseconds grace) {
    if (!terminate(process))
        return;
    QTimer::singleShot(grace, process, [process] {
        if (process->state() != QProcess::NotRunning && !signalChild(process, SIGKILL))
            process->kill();
    });
}

QString stripAnsi(const QString &text) {
    // ESC '[' parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, final byte 0x40-0x7E.
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (text.at(i) == u'\x1B' && i + 1 < size && text.at(i + 1) == u'[') {
            qsizetype j = i + 2;
            while (j < size && text.at(j).unicode() >= 0x30 && text.at(j).unicode() <= 0x3F)
                ++j;
            while (j < size && text.at(j).unicode() >= 0x20 && text.at(j).unicode() <= 0x2F)
                ++j;
            if (j < size && text.at(j).unicode() >= 0x40 && text.at(j).unicode() <= 0x7E) {
                i = j + 1;
                continue;
            }
        }
        out.append(text.at(i));
        ++i;
    }
    return out.trimmed();
}

int exitCodeOf(const QProcess *process) {
    if (process->exitStatus() == QProcess::CrashExit)
        return -process->exitCode();
    return process->exitCode();
}
