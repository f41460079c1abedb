// The output-line splitter: the lines do not depend on how the bytes are cut into chunks, no
// line holds a line break, and none is longer than the cap.
#include "engine/ProcessRunner.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// A small cap, so that the fuzzer reaches it.
constexpr qsizetype kCap = 64;

struct Seen {
    QStringList lines;
    bool operator==(const Seen &) const = default;
};

Seen split(QByteArrayView bytes, qsizetype chunk) {
    Seen seen;
    ChannelLines splitter(nullptr, QProcess::StandardOutput, nullptr, kCap);
    QObject::connect(&splitter, &LineStream::line, [&](const QString &l) { seen.lines << l; });
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        splitter.feed(bytes.sliced(at, std::min(chunk, bytes.size() - at)));
    splitter.close();
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the chunk size; the rest is the output.
    const qsizetype chunk = 1 + data[0] % 16;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    const Seen whole = split(bytes, bytes.size() + 1);
    if (split(bytes, chunk) != whole)
        std::abort();
    for (const QString &line : whole.lines) {
        if (line.contains(u'\n') || line.contains(u'\r') || line.size() > kCap)
            std::abort();
    }
    return 0;
}
