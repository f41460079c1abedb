#include "cloud/CloudProject.h"

#include "base/Failure.h"

namespace CloudProject {

QCoro::Task<> start(Settings::CloudOptions options) {
    if (!options.isConfigured())
        throw Failure(QStringLiteral("No cloud project is configured"));
    co_return;
}

} // namespace CloudProject
