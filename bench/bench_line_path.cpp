// The path of one engine output line with 100 running jobs: the attempt's reading of the line
// (strip, parse), the job list's update and its published snapshot, and the queue's list model
// applying that snapshot, as the download runner and the page do it.
#include "download_manager/AttemptOutput.h"
#include "download_manager/JobBoard.h"
#include "queue/JobListModel.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_LinePath(benchmark::State &state) {
    JobBoard board;
    JobListModel model;
    const QHash<QString, double> shownProgress;
    QObject::connect(&board, &JobBoard::changed, &model,
                     [&] { model.applySnapshot(board.jobs(), shownProgress); });
    QStringList ids;
    for (int i = 0; i < 100; ++i) {
        const QString id = QString::number(i);
        ids << id;
        board.put(DownloadJob{.id = id,
                              .url = QStringLiteral("https://example.com/v/") + id,
                              .status = QStringLiteral("Starting engine...")});
    }

    // Lines as the engine prints them (with colour), made before the clock runs.
    QStringList output;
    for (int i = 0; i < 1000; ++i)
        output << QStringLiteral(
                      "\x1b[0;94m[download]\x1b[0m  %1% of  118.32MiB at  4.20MiB/s ETA 00:16")
                      .arg(double(i) / 10.0, 0, 'f', 1);

    AttemptOutput attempt;
    qint64 lines = 0;
    for (auto _ : state) {
        const AttemptOutput::Reading reading = attempt.read(output.at(lines % output.size()));
        if (reading.status) {
            JobChanges changes;
            changes.progress = reading.progress;
            board.update(ids.at(lines % ids.size()), *reading.status, changes);
        }
        ++lines;
    }
    state.SetItemsProcessed(lines);
    state.counters["lines_per_second"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_LinePath)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
