/*
 * Holds the default cloud project in one file-wide optional that start() fills or clears and
 * defaultProject() copies out.
 */
#include "cloud/CloudProject.h"

#include "base/Failure.h"

namespace {
std::optional<Settings::CloudOptions> project;
}

namespace CloudProject {

QCoro::Task<> start(Settings::CloudOptions options) {
    // Cleared first so a failed start leaves no project behind.
    project.reset();
    if (!options.isConfigured())
        throw Failure(QStringLiteral("No cloud project is configured"));
    project = std::move(options);
    co_return;
}

std::optional<Settings::CloudOptions> defaultProject() {
    return project;
}

} // namespace CloudProject
