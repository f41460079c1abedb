// The engine's JSON dump: any bytes either parse or fail with the app's own failure type.
#include "base/Failure.h"
#include "engine/MediaInfo.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    try {
        parseMediaInfoDocument(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Failure &) {
    }
    return 0;
}
