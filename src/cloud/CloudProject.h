#pragma once

#include "base/Settings.h"

#include <QCoroTask>

#include <optional>

// The app's default cloud project. Without options there is none; the remote download switch
// then stays on.
namespace CloudProject {

// Initialises the default project from the options; fails when they do not name a project,
// and there is no default project afterwards.
QCoro::Task<> start(Settings::CloudOptions options);
// The options of the default project once start() has succeeded, none before or after a failure.
std::optional<Settings::CloudOptions> defaultProject();

} // namespace CloudProject
