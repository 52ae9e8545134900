#include "core/log_dispatcher.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "core/log_filter.hpp"
#include "core/time.hpp"

namespace vostrel::log {

std::string format_log_line(const Record& record) {
    const auto level = level_name(record.level);
    const auto utc = time::utc_time(record.time_ms);
    if (!utc) return fmt::format("{} {:>5} {}: {}", record.time_ms, level, record.target, record.message);
    return fmt::format("{}T{:02}:{:02}:{:02}.{:03}Z {:>5} {}: {}", time::format_date(utc->date), utc->hour,
                       utc->minute, utc->second, utc->millisecond, level, record.target, record.message);
}

void write_to_standard_output(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void LogDispatcher::write(const Record& record) {
    if (output_filter_keeps(record.level, record.target) && (outputs_.console || outputs_.file)) {
        auto line = format_log_line(record);
        if (outputs_.console) {
            std::lock_guard lock(console_mutex_);
            outputs_.console(line);
        }
        if (outputs_.file) outputs_.file->try_send(std::move(line));
    }
    if (outputs_.in_app) {
        if (auto entry = in_app_entry(record)) outputs_.in_app->send(std::move(*entry));
    }
}

}  // namespace vostrel::log
