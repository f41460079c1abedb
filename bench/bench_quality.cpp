// buildQualityOptions on a formats list of 2,000 entries.
#include "engine/QualityOptions.h"

#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

// Mixed formats: every fourth (i % 4 == 0) is audio-only with vcodec "none". The rest are video,
// and of those only the ones whose i is a multiple of 5 keep an audio codec. One in three (i % 3
// == 0) is webm, the others mp4.
QList<QJsonObject> manyFormats(int count) {
    QList<QJsonObject> formats;
    for (int i = 0; i < count; ++i) {
        QJsonObject format;
        format[QStringLiteral("format_id")] = QString::number(i);
        format[QStringLiteral("ext")] = i % 3 ? QStringLiteral("mp4") : QStringLiteral("webm");
        if (i % 4 == 0) {
            format[QStringLiteral("vcodec")] = QStringLiteral("none");
            format[QStringLiteral("acodec")] = QStringLiteral("mp4a.40.2");
            format[QStringLiteral("abr")] = 64 + i % 200;
        } else {
            format[QStringLiteral("vcodec")] = QStringLiteral("avc1.64001f");
            format[QStringLiteral("acodec")] =
                i % 5 ? QStringLiteral("none") : QStringLiteral("mp4a.40.2");
            // Sizes step through 12 values, so many formats share a resolution: i = 5 gives 144 +
            // 450 = 594 high and 256 + 800 = 1056 wide.
            format[QStringLiteral("height")] = 144 + (i % 12) * 90;
            format[QStringLiteral("width")] = 256 + (i % 12) * 160;
            // Odd i gets 30 fps, even i 29.97.
            format[QStringLiteral("fps")] = i % 2 ? 30 : 29.97;
            format[QStringLiteral("tbr")] = 100.5 + i;
        }
        format[QStringLiteral("filesize")] = 100000 + i * 1000;
        format[QStringLiteral("protocol")] = QStringLiteral("https");
        formats.append(format);
    }
    return formats;
}

void BM_BuildQualityOptions(benchmark::State &state) {
    // Built once, outside the timed loop, so only buildQualityOptions is measured.
    const QList<QJsonObject> formats = manyFormats(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildQualityOptions(formats));
}

} // namespace

BENCHMARK(BM_BuildQualityOptions)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
