// history.json: whatever decodes survives a round trip through save and load unchanged.
#include "base/Failure.h"
#include "download_manager/Records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    HistoryList first;
    try {
        first = decodeHistory(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Failure &) {
        return 0;
    }
    const QByteArray saved = encodeHistory(first);
    const HistoryList second = decodeHistory(saved); // must not throw
    if (encodeHistory(second) != saved) {
        std::fprintf(stderr, "history changed on a round trip\n");
        std::abort();
    }
    return 0;
}
