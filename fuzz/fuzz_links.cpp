// Link scanning: the linear scanner must find exactly what the reference pattern finds, and
// every link it returns must be a normalised http(s) link.
#include "LinkReference.h"
#include "links/LinkExtractor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (findLinkCandidates(text) != referenceLinkSpans(text)) {
        std::fprintf(stderr, "scanner and reference pattern disagree\n");
        std::abort();
    }
    for (const QString &link : extractLinks(text)) {
        if (!link.startsWith(QStringLiteral("http://")) &&
            !link.startsWith(QStringLiteral("https://")))
            std::abort();
        if (normaliseLink(link) != link)
            std::abort();
    }
    return 0;
}
