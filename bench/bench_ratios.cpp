// Compares the app with the bare window (bare_window, built the same way) and prints every figure
// as a ratio or difference against its goal, measured in the same run:
//   xvfb-run -a -s "-screen 0 1280x900x24" build/release/bench/bench_ratios [rounds]
// Both draw as Qt Quick chooses on the display (QT_QUICK_BACKEND=software to compare with the
// software renderer). Each program starts with a home of its own:
//   - first frame, later start: launch to the first frame the window renders, in a home where the
//     program has run before (caches made); the median of the rounds
//   - first frame, first start: the same in a fresh home each time (the media backend's registry,
//     font and shader caches not made yet)
//   - CPU in the first 3 s after the first frame, anonymous memory once idle (for the record)
//   - idle: after 10 s of quiet, 20 s with nothing happening: CPU and wake-ups (every time a thread
//     of the process was put on a processor, from the kernel's scheduler counters)
// and it runs these scenarios of bench_window (the app in-process, offscreen):
//   - cursor: 20 s with a focused text field, the app's link box against the bare window's field
//   - historyopen: the CPU of opening History with 10,000 entries against an empty history
//   - drawing: 20 real downloads (yt-dlp on loopback media, speed-limited), the app's CPU as a
//   share
//     of the engines' and the frames drawn per second per running job
#include "TaskCounters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

qint64 anonymousKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void sleepSeconds(double seconds) {
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

double median(QList<double> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Program {
    QString name;
    QString path;
    QStringList arguments;
};

struct Launch {
    double firstFrameSeconds = -1;
    double cpuFirst3s = -1;
    double idleCpuPercent = -1;
    double idleWakeUpsPerSecond = -1;
    qint64 idleAnonymousKb = -1;
};

// Whether the render loop's log holds a frame that was drawn: the threaded loop also logs the
// frames it skips because the window is not ready yet.
bool firstFrameLogged(const QByteArray &log) {
    bool skipped = false;
    for (const QByteArray &line : log.split('\n')) {
        if (line.contains("window not ready"))
            skipped = true;
        else if (line.contains("Frame rendered with") || line.contains("frame rendered in")) {
            if (!skipped)
                return true;
            skipped = false;
        }
    }
    return false;
}

// A home with an engine program already in place, so that the app installs nothing.
QString makeHome(const QString &parent, const QString &name) {
    const QString home = parent + QLatin1Char('/') + name;
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString bin = home + QStringLiteral("/.local/share/Vidlark/bin");
    QDir().mkpath(bin);
    QFile engine(bin + QStringLiteral("/yt-dlp"));
    if (engine.open(QIODevice::WriteOnly)) {
        const QString ytDlp = QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
        engine.write(ytDlp.isEmpty() ? QByteArray("#!/bin/sh\necho 2025.01.01\n")
                                     : "#!/bin/sh\nexec " + QFile::encodeName(ytDlp) + " \"$@\"\n");
        engine.close();
        engine.setPermissions(engine.permissions() | QFileDevice::ExeOwner);
    }
    return home;
}

// Starts the program in the home, waits for its first frame, and measures what is asked for.
Launch launch(const Program &program, const QString &home, bool idle) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("qt.scenegraph.time.renderloop=true"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("VIDLARK_ENGINE_RELEASE_URL"),
               QStringLiteral("http://127.0.0.1:9/yt-dlp_linux"));
    env.insert(QStringLiteral("VIDLARK_JS_RUNTIME"), QStringLiteral("off"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.setStandardOutputFile(QProcess::nullDevice());
    // Into a file, so that a window drawing many frames never waits on a full pipe.
    const QString log = home + QStringLiteral("/stderr.log");
    QFile::remove(log);
    process.setStandardErrorFile(log);
    QElapsedTimer clock;
    clock.start();
    process.start(program.path, program.arguments);
    process.waitForStarted();
    Launch result;
    QFile written(log);
    while (result.firstFrameSeconds < 0 && clock.elapsed() < 60'000 &&
           process.state() != QProcess::NotRunning) {
        if (!written.isOpen())
            written.open(QIODevice::ReadOnly);
        // Read from the start each time: a line cut in two is whole at the next look.
        if (written.isOpen() && written.seek(0) && firstFrameLogged(written.readAll()))
            result.firstFrameSeconds = clock.nsecsElapsed() / 1e9;
        else
            sleepSeconds(0.005);
    }
    const qint64 pid = process.processId();
    if (result.firstFrameSeconds >= 0) {
        const TaskCounters atFrame = taskCounters(pid);
        sleepSeconds(3);
        result.cpuFirst3s = taskCounters(pid).since(atFrame).cpuSeconds;
        if (idle) {
            sleepSeconds(10);
            const TaskCounters before = taskCounters(pid);
            constexpr double kIdleSeconds = 20;
            sleepSeconds(kIdleSeconds);
            const TaskCounters idle = taskCounters(pid).since(before);
            result.idleCpuPercent = idle.cpuSeconds / kIdleSeconds * 100;
            result.idleWakeUpsPerSecond = idle.wakeUps / double(kIdleSeconds);
            result.idleAnonymousKb = anonymousKb(pid);
        }
    }
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
    }
    return result;
}

// Runs a scenario of bench_window and returns the numbers of its "ratio:" line by name.
QHash<QString, double> scenario(const QString &benchWindow, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(benchWindow, arguments);
    process.waitForFinished(900'000);
    QHash<QString, double> values;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression pair(QStringLiteral("(\\w+)=(-?[0-9.]+)"));
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("ratio:"))) {
            if (!line.isEmpty())
                std::printf("    %s\n", qPrintable(line));
            continue;
        }
        for (const QRegularExpressionMatch &m : pair.globalMatch(line))
            values.insert(m.captured(1), m.captured(2).toDouble());
    }
    return values;
}

void row(const char *figure, const QString &bare, const QString &app, double ratio,
         const char *goal, bool met) {
    std::printf("%-34s %-20s %-20s %8.2f   %-28s %s\n", figure, qPrintable(bare), qPrintable(app),
                ratio, goal, met ? "met" : "MISSED");
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
               : QStringLiteral("?");
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_ratios needs a display: xvfb-run -a bench_ratios\n");
        return 2;
    }
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString here = QCoreApplication::applicationDirPath();
    const Program bare{QStringLiteral("bare"), here + QStringLiteral("/bare_window"), {}};
    const Program vidlark{QStringLiteral("app"), here + QStringLiteral("/../src/vidlark"), {}};
    const QString benchWindow = here + QStringLiteral("/bench_window");
    QTemporaryDir work;
    std::printf("load average at the start: %s\n", qPrintable(loadAverage()));

    // Later starts: one start first in each home makes its caches.
    const QString bareHome = makeHome(work.path(), QStringLiteral("bare"));
    const QString appHome = makeHome(work.path(), QStringLiteral("app"));
    launch(bare, bareHome, false);
    launch(vidlark, appHome, false);
    QList<double> bareFrame, appFrame, frameRatio, bareCpu3, appCpu3, bareFresh, appFresh,
        freshRatio;
    for (int round = 0; round < rounds; ++round) {
        const Launch b = launch(bare, bareHome, false);
        const Launch a = launch(vidlark, appHome, false);
        bareFrame << b.firstFrameSeconds;
        appFrame << a.firstFrameSeconds;
        frameRatio << a.firstFrameSeconds / b.firstFrameSeconds;
        bareCpu3 << b.cpuFirst3s;
        appCpu3 << a.cpuFirst3s;
        const QString fresh = QStringLiteral("fresh-%1").arg(round);
        const Launch bf =
            launch(bare, makeHome(work.path(), fresh + QStringLiteral("-bare")), false);
        const Launch af =
            launch(vidlark, makeHome(work.path(), fresh + QStringLiteral("-app")), false);
        bareFresh << bf.firstFrameSeconds;
        appFresh << af.firstFrameSeconds;
        freshRatio << af.firstFrameSeconds / bf.firstFrameSeconds;
    }
    QList<double> bareIdle, appIdle, bareWake, appWake, bareAnon, appAnon;
    for (int round = 0; round < 2; ++round) {
        const Launch b = launch(bare, bareHome, true);
        const Launch a = launch(vidlark, appHome, true);
        bareIdle << b.idleCpuPercent;
        appIdle << a.idleCpuPercent;
        bareWake << b.idleWakeUpsPerSecond;
        appWake << a.idleWakeUpsPerSecond;
        bareAnon << b.idleAnonymousKb / 1024.0;
        appAnon << a.idleAnonymousKb / 1024.0;
    }

    const auto cursorBare =
        scenario(benchWindow, {QStringLiteral("cursor"), QStringLiteral("bare")});
    const auto cursorApp = scenario(benchWindow, {QStringLiteral("cursor"), QStringLiteral("app")});
    const auto historyEmpty =
        scenario(benchWindow, {QStringLiteral("historyopen"), QStringLiteral("0")});
    const auto historyFull =
        scenario(benchWindow, {QStringLiteral("historyopen"), QStringLiteral("10000")});
    const auto drawing = scenario(benchWindow, {QStringLiteral("drawing"), QStringLiteral("20")});

    std::printf("\n%-34s %-20s %-20s %8s   %-28s\n", "figure (medians)", "bare window", "app",
                "ratio", "goal");
    const auto s = [](double v) { return QStringLiteral("%1 s").arg(v, 0, 'f', 3); };
    const auto pct = [](double v) { return QStringLiteral("%1 %").arg(v, 0, 'f', 3); };
    const double ff = median(frameRatio);
    row("first frame, later start", s(median(bareFrame)), s(median(appFrame)), ff, "<= 1.3",
        ff <= 1.3);
    const double fr = median(freshRatio);
    row("first frame, first start", s(median(bareFresh)), s(median(appFresh)), fr, "<= 1.3",
        fr <= 1.3);
    row("CPU in 3 s after the first frame", s(median(bareCpu3)), s(median(appCpu3)),
        median(appCpu3) / median(bareCpu3), "(recorded)", true);
    row("anonymous memory, idle", QStringLiteral("%1 MB").arg(median(bareAnon), 0, 'f', 1),
        QStringLiteral("%1 MB").arg(median(appAnon), 0, 'f', 1), median(appAnon) / median(bareAnon),
        "(recorded)", true);
    const double idleDiff = median(appIdle) - median(bareIdle);
    row("idle CPU (difference, points)", pct(median(bareIdle)), pct(median(appIdle)), idleDiff,
        "<= 0.05 points", idleDiff <= 0.05);
    row("idle wake-ups a second", QString::number(median(bareWake), 'f', 2),
        QString::number(median(appWake), 'f', 2), median(appWake) / median(bareWake),
        "app <= 1 a second", median(appWake) <= 1.0);
    const double cursorRatio = cursorApp.value(QStringLiteral("cpu_percent")) /
                               cursorBare.value(QStringLiteral("cpu_percent"));
    row("focused text field, CPU", pct(cursorBare.value(QStringLiteral("cpu_percent"))),
        pct(cursorApp.value(QStringLiteral("cpu_percent"))), cursorRatio, "<= 1.1",
        cursorRatio <= 1.1);
    const double historyRatio =
        historyFull.value(QStringLiteral("cpu_ms")) / historyEmpty.value(QStringLiteral("cpu_ms"));
    row("History open CPU, 10,000 vs none",
        QStringLiteral("%1 ms empty").arg(historyEmpty.value(QStringLiteral("cpu_ms")), 0, 'f', 1),
        QStringLiteral("%1 ms").arg(historyFull.value(QStringLiteral("cpu_ms")), 0, 'f', 1),
        historyRatio, "<= 2", historyRatio <= 2);
    const double stall = historyFull.value(QStringLiteral("scroll_blocked_ms"));
    row("History scroll, longest stall", QString(), QStringLiteral("%1 ms").arg(stall, 0, 'f', 1),
        stall / 16, "<= 16 ms", stall <= 16);
    const double share = drawing.value(QStringLiteral("app_share_percent"));
    row("downloads, app CPU / engines' CPU", QString(), pct(share), share / 3, "<= 3 %",
        share > 0 && share <= 3);
    const double frames = drawing.value(QStringLiteral("frames_per_job_second"));
    row("downloads, frames a second per job", QString(), QString::number(frames, 'f', 2),
        frames / 4, "<= 4", frames <= 4);
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
