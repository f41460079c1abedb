// The path of one engine output line with 100 running jobs: strip, parse, update the job,
// publish the list, and the home page's handling of the snapshot (progress map and list model).
#include "app/HomePage.h"
#include "download_manager/DownloadEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_LinePath(benchmark::State &state) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
    // A program that stays quiet, so that every job keeps running while lines are fed in.
    const QString bin = home.path() + QStringLiteral("/") + QCoreApplication::applicationName() +
                        QStringLiteral("/bin");
    QDir().mkpath(bin);
    QFile program(bin + QStringLiteral("/yt-dlp"));
    program.open(QIODevice::WriteOnly);
    program.write("#!/bin/sh\nexec sleep 30\n");
    program.close();
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);

    HomePage page;
    while (page.busy())
        spin(10);
    DownloadEngine *engine = page.engine();
    QStringList links;
    for (int i = 0; i < 100; ++i)
        links << QStringLiteral("https://example.com/v/") + QString::number(i);
    auto start = engine->enqueueDownloads(false, QStringLiteral("best"), links);
    spin(200);
    const JobList jobs = engine->jobs();

    // Lines as the engine prints them (with colour), made before the clock runs.
    QStringList output;
    for (int i = 0; i < 1000; ++i)
        output << QStringLiteral(
                      "\x1b[0;94m[download]\x1b[0m  %1% of  118.32MiB at  4.20MiB/s ETA 00:16")
                      .arg(double(i) / 10.0, 0, 'f', 1);

    DownloadEngine::AttemptProgress progress;
    qint64 lines = 0;
    for (auto _ : state) {
        engine->handleAttemptLine(jobs.at(lines % jobs.size()).id, output.at(lines % output.size()),
                                  progress);
        ++lines;
    }
    state.SetItemsProcessed(lines);
    state.counters["lines_per_second"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_LinePath)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vidlark"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The quiet programs are left to end on their own.
    return 0;
}
