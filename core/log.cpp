#include "core/log.hpp"

#include <atomic>
#include <cstdio>

#include "core/clock.hpp"

namespace vostrel::log {
namespace {

// The one process-wide cell of the logging front.
std::atomic<std::shared_ptr<Sink>>& sink_cell() {
    static std::atomic<std::shared_ptr<Sink>> cell;
    return cell;
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::error: return "ERROR";
        case Level::warn: return "WARN";
        case Level::info: return "INFO";
        case Level::debug: return "DEBUG";
        case Level::trace: return "TRACE";
    }
    return "INFO";
}

std::shared_ptr<Sink> install_sink(std::shared_ptr<Sink> sink) {
    return sink_cell().exchange(std::move(sink));
}

void write(Level level, std::string_view target, std::string message) {
    Record record{level, std::string(target), std::move(message), time::now_ms()};
    if (auto sink = sink_cell().load()) {
        sink->write(record);
        return;
    }
    if (level == Level::error || level == Level::warn) {
        std::fprintf(stderr, "%s %s: %s\n", std::string(level_name(level)).c_str(),
                     record.target.c_str(), record.message.c_str());
    }
}

}  // namespace vostrel::log
