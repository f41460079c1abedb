// A history of 10,000 entries read as start-up does (history.json decoded into entries) and
// written as every change does (encoded whole).
#include "download_manager/Records.h"

#include <benchmark/benchmark.h>

namespace {

// Builds the encoded history.json for `entries` entries. Sizes repeat every 500 entries (n % 500
// times 1,234,567, so entry 501 has the size of entry 1), and every entry gets the current time.
QByteArray historyFile(int entries) {
    HistoryList history;
    for (int n = 0; n < entries; ++n)
        history << HistoryEntry{
            QString::number(n),
            QStringLiteral("Recorded talk number %1 with a fairly long title").arg(n),
            QStringLiteral("https://i.example.com/vi/%1/hqdefault.jpg").arg(n),
            QStringLiteral("/home/user/Videos/Recorded talk number %1.mp4").arg(n),
            1'234'567 * qint64(n % 500),
            Instant::now()};
    return encodeHistory(history);
}

void BM_DecodeHistory(benchmark::State &state) {
    // The file is made once, before the loop, so only decodeHistory is timed; DoNotOptimize keeps
    // the decoded list from being thrown away.
    const QByteArray file = historyFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeHistory(file));
}

void BM_EncodeHistory(benchmark::State &state) {
    // The list comes through decodeHistory, so the encoder gets the entries as start-up would hold
    // them.
    const HistoryList history = decodeHistory(historyFile(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeHistory(history));
}

} // namespace

BENCHMARK(BM_DecodeHistory)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeHistory)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
