#pragma once
// The program's one logging front. Code logs structured events (level, target,
// message); whoever owns the process installs the sink that files them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vostrel::log {

enum class Level { error, warn, info, debug, trace };

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG", "TRACE"

struct Record {
    Level level;
    std::string target;   // a module path or a topic such as "orders" or "risk"
    std::string message;
    std::int64_t time_ms;  // wall clock, Unix milliseconds
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const Record& record) = 0;
};

// Replaces the process-wide sink and returns the previous one. Without a sink,
// warnings and errors go to standard error so nothing important vanishes.
std::shared_ptr<Sink> install_sink(std::shared_ptr<Sink> sink);

void write(Level level, std::string_view target, std::string message);

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::error, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::info, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::debug, target, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace vostrel::log
