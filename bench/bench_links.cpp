// extractLinks on 1 MB texts: ordinary chat, "a." chains and dashes.
#include "links/LinkExtractor.h"

#include <benchmark/benchmark.h>

namespace {

// 1,048,576 characters; as UTF-16 each text takes 2 MiB.
constexpr qsizetype kSize = 1 << 20;

QString chatText() {
    const QString lines[] = {
        QStringLiteral("hey, did you see this? https://www.example.com/watch?v=abc123&t=42s lol\n"),
        QStringLiteral("meeting moved to 3pm, notes at docs.example.org/notes (see section 2).\n"),
        QStringLiteral("ok thanks!! I'll grab it later, www.video-site.tv/clip/991 looks fun\n"),
        QStringLiteral("no links in this line, just talking about the weather and lunch plans\n"),
    };
    QString text;
    // Reserved past kSize because the last line appended can overshoot by up to one line before
    // the text is cut.
    text.reserve(kSize + 200);
    // Cycles the four lines until the text reaches kSize; truncate then cuts the last one partway,
    // so the text need not end with a newline.
    for (int i = 0; text.size() < kSize; ++i)
        text += lines[i % 4];
    text.truncate(kSize);
    return text;
}

void run(benchmark::State &state, const QString &text) {
    for (auto _ : state)
        benchmark::DoNotOptimize(extractLinks(text));
    // Two bytes per QChar, so the rate counts UTF-16 bytes: 2 MiB per iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_ChatText(benchmark::State &state) {
    run(state, chatText());
}
void BM_DotChains(benchmark::State &state) {
    // kSize / 2 repeats of two characters give exactly kSize characters.
    run(state, QStringLiteral("a.").repeated(kSize / 2));
}
void BM_Dashes(benchmark::State &state) {
    run(state, QString(kSize, u'-'));
}

} // namespace

BENCHMARK(BM_ChatText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotChains)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dashes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
