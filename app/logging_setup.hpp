#pragma once
// The logging facility of the process: console, daily files in "logs" and the
// in-app log, plus the fault hook that logs every fault.

#include <filesystem>
#include <optional>

#include "core/in_app_log.hpp"

namespace vostrel::app {

// Sets logging up once per process. Gives back the receiving end of the
// in-app log channel when this call created it (for the log sink thread);
// a later call does nothing and gives back nothing. Never fails: without a
// usable "logs" folder the console and the in-app log still work.
std::optional<log::InAppLogReceiver> set_up_logging(const std::filesystem::path& data_dir);

}  // namespace vostrel::app
