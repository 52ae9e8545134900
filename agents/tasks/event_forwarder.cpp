#include "agents/tasks/event_forwarder.hpp"

#include "core/log.hpp"

namespace vostrel::tasks {

void log_lost_events(std::string_view name, std::uint64_t count) {
    log::warn("vostrel_desktop_lib::supervise", "background task {} fell behind and lost {} events", name, count);
}

}  // namespace vostrel::tasks
