#include "cloud/CloudProject.h"

#include "base/Failure.h"

namespace {
bool initialised = false;
}

namespace CloudProject {

QCoro::Task<> start(Settings::CloudOptions options) {
    if (!options.isConfigured())
        throw Failure(QStringLiteral("No cloud project is configured"));
    initialised = true;
    co_return;
}

bool isInitialised() {
    return initialised;
}

} // namespace CloudProject
