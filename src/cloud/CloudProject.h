#pragma once

#include "base/Settings.h"

#include <QCoroTask>

// The app's default cloud project. Without options there is none; the remote download switch
// then stays on.
namespace CloudProject {

// Initialises the default project from the options; fails when they do not name a project.
QCoro::Task<> start(Settings::CloudOptions options);

} // namespace CloudProject
