#pragma once
// Starting another program of the installation (the updater): detached from
// this process, without arguments. Tests replace the launcher and record what
// would have started.
#include <functional>
#include <string>

#include "platform/export.h"

namespace pf {

using Launcher = std::function<bool(const std::string& program)>;

// Starts `program` in a session of its own with no arguments and does not
// wait for it. False when it could not be started.
PF_API bool StartDetached(const std::string& program);
// Replaces the launcher (null restores the real one).
PF_API void SetLauncher(Launcher launcher);

}  // namespace pf
