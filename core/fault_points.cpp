#include "core/fault_points.hpp"

#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include <unistd.h>

#include "core/log.hpp"

namespace vostrel::faults {
namespace {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The process-wide table of armed points. Environment entries are read once,
// on first use; in-process arms are counted so nested ScopedArms of one name
// behave.
class Registry {
public:
    static Registry& instance() {
        static Registry registry;
        return registry;
    }

    std::optional<Action> armed(std::string_view name) {
        std::lock_guard lock(mutex_);
        for (const auto& point : from_env_) {
            if (point.name == name) return point.action;
        }
        if (const auto it = in_process_.find(name); it != in_process_.end() && it->second > 0) {
            return Action::fail;
        }
        return std::nullopt;
    }

    void arm(std::string_view name) {
        std::lock_guard lock(mutex_);
        ++in_process_[std::string(name)];
    }

    void disarm(std::string_view name) {
        std::lock_guard lock(mutex_);
        if (const auto it = in_process_.find(name); it != in_process_.end()) {
            if (--it->second <= 0) in_process_.erase(it);
        }
    }

private:
    Registry() {
        if (const char* text = std::getenv(std::string(env_var).c_str())) {
            from_env_ = parse_armed_list(text);
            for (const auto& point : from_env_) {
                log::warn("faults", "fault point {} is armed{} by {}", point.name,
                          point.action == Action::kill ? " to kill the process" : "", env_var);
            }
        }
    }

    std::mutex mutex_;
    std::vector<ArmedPoint> from_env_;
    std::map<std::string, int, std::less<>> in_process_;
};

}  // namespace

std::vector<ArmedPoint> parse_armed_list(std::string_view text) {
    std::vector<ArmedPoint> points;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto entry = trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (entry.empty()) continue;

        const auto colon = entry.find(':');
        const auto name = trim(entry.substr(0, colon));
        const auto action =
            colon == std::string_view::npos ? std::string_view{} : trim(entry.substr(colon + 1));
        if (name.empty()) continue;
        if (action.empty()) {
            points.push_back({std::string(name), Action::fail});
        } else if (action == "kill") {
            points.push_back({std::string(name), Action::kill});
        } else {
            log::warn("faults", "{} entry \"{}\" has the unknown action \"{}\"; it is ignored",
                      env_var, entry, action);
        }
    }
    return points;
}

Result<void> fault_point(std::string_view name) {
    const auto action = Registry::instance().armed(name);
    if (!action) return {};
    if (*action == Action::kill) {
        // SIGKILL cannot be caught: nothing runs after this, exactly as in a crash.
        ::kill(::getpid(), SIGKILL);
    }
    return fail(std::string(injected_code), "The fault point " + std::string(name) +
                                                " is armed, so this step failed on purpose.");
}

void arm(std::string_view name) { Registry::instance().arm(name); }

void disarm(std::string_view name) { Registry::instance().disarm(name); }

ScopedArm::ScopedArm(std::string_view name) : name_(name) { arm(name_); }

ScopedArm::~ScopedArm() { disarm(name_); }

}  // namespace vostrel::faults
