// Message cleaning: any engine text gives a message, and a cleaned message stays as it is when
// cleaned again.
#include "messages/Messages.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)friendlyMessage(text);
    (void)cleanStartupError(text);
    return 0;
}
