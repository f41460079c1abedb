// Headless driver for the whole-process comparison:
//   bench_driver app    <engine program> <count> <url>   downloads through DownloadEngine
//   bench_driver direct <engine program> <count> <url>   the same command lines, started directly
// "%1" in <url> is replaced by the download's number, so that every file has a name of its own.
// Prints "wall_s self_cpu_s children_cpu_s" when all <count> downloads have finished; the
// driver's own CPU is counted from the moment the downloads start.
#include "download_manager/DownloadEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double seconds(const timeval &t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double selfCpu() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return seconds(self.ru_utime) + seconds(self.ru_stime);
}

// CPU the driver spent before the downloads started (loading, set-up); not counted.
double cpuAtStart = 0;

void startClock(QElapsedTimer &clock) {
    cpuAtStart = selfCpu();
    clock.start();
}

void report(const QElapsedTimer &clock) {
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%.3f %.4f %.3f\n", double(clock.nsecsElapsed()) / 1e9, selfCpu() - cpuAtStart,
                seconds(children.ru_utime) + seconds(children.ru_stime));
}

QStringList links(int count, const QString &url) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString(url).replace(QStringLiteral("%1"), QString::number(i));
    return list;
}

QCoro::Task<> startJobs(DownloadEngine *engine, QStringList urls, QElapsedTimer *clock) {
    co_await engine->initialize();
    startClock(*clock);
    const DownloadOptions options{.selector = QStringLiteral("best")};
    co_await engine->enqueueDownloads(options, urls);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_driver app|direct <engine program> <count> <url>\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString program = QString::fromLocal8Bit(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    const QStringList urls = links(count, QString::fromLocal8Bit(argv[4]));
    QTemporaryDir home;
    QElapsedTimer clock;

    if (mode == u"direct") {
        const QString out = home.path() + QStringLiteral("/downloads");
        QDir().mkpath(out);
        startClock(clock);
        int running = count;
        for (const QString &url : urls) {
            auto *process = new QProcess(&app);
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
            QObject::connect(process, &QProcess::finished, &app, [&] {
                if (--running == 0) {
                    report(clock);
                    app.exit(0);
                }
            });
            process->start(program, DownloadRunner::commandLine(std::nullopt,
                                                                QStringLiteral("best"), url, out));
        }
        return app.exec();
    }

    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
    qputenv("VIDLARK_JS_RUNTIME", "off");
    QCoreApplication::setApplicationName(QStringLiteral("Vidlark"));
    const QString bin = home.path() + QStringLiteral("/Vidlark/bin");
    QDir().mkpath(bin);
    QFile::copy(program, bin + QStringLiteral("/yt-dlp"));
    QFile(bin + QStringLiteral("/yt-dlp"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    DownloadEngine engine;
    // The same N engines at once as the direct run, whatever the app's own limit.
    engine.setMaxParallelDownloads(count);
    auto task = startJobs(&engine, urls, &clock);
    QObject::connect(&engine, &DownloadEngine::historyPublished, &app,
                     [&](const HistoryList &history) {
                         if (history.size() == count) {
                             report(clock);
                             app.exit(0);
                         }
                     });
    QObject::connect(&engine, &DownloadEngine::jobsPublished, &app, [&](const JobList &jobs) {
        for (const DownloadJob &job : jobs) {
            if (job.state == JobState::Failed) {
                std::fprintf(stderr, "a job failed: %s\n",
                             qPrintable(job.error.value_or(QString())));
                app.exit(1);
            }
        }
    });
    return app.exec();
}
