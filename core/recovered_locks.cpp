#include "core/recovered_locks.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

#include "core/clock.hpp"
#include "core/log.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"

namespace vostrel {
namespace {

// One of the few process-wide cells: the health checks read what any lock
// of any task recorded.
struct RecoveredLockList {
    std::mutex mutex;
    std::vector<RecoveredLock> entries;
};

RecoveredLockList& recovered_lock_list() {
    static RecoveredLockList list;
    return list;
}

bool is_name_char(char32_t c) {
    return c == U'_' || c == U':' || text::is_alphabetic(c) || text::is_numeric(c);
}

std::string_view last_path_part(std::string_view run) {
    const auto separator = run.rfind("::");
    return separator == std::string_view::npos ? run : run.substr(separator + 2);
}

}  // namespace

std::uint64_t new_lock_identity() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::string short_type_name(std::string_view full_name) {
    std::string result;
    result.reserve(full_name.size());
    constexpr auto no_run = std::string_view::npos;
    std::size_t run_start = no_run;  // start of the current run of name characters
    std::size_t at = 0;
    while (at < full_name.size()) {
        const auto decoded = text::decode_utf8_at(full_name, at);
        // Bytes that are not UTF-8 count as other characters and are kept as they are.
        if (decoded.valid && is_name_char(decoded.code_point)) {
            if (run_start == no_run) run_start = at;
        } else {
            if (run_start != no_run) {
                result += last_path_part(full_name.substr(run_start, at - run_start));
                run_start = no_run;
            }
            result += full_name.substr(at, decoded.length);
        }
        at += decoded.length;
    }
    if (run_start != no_run) result += last_path_part(full_name.substr(run_start));
    return result;
}

std::string source_place(const std::source_location& where) {
    std::string file = where.file_name();
    std::replace(file.begin(), file.end(), '\\', '/');
    return file + ":" + std::to_string(where.line());
}

void log_recovered_poisoned_lock(std::uint64_t identity, std::string_view type_name,
                                 const std::source_location& where) {
    RecoveredLock first;
    {
        auto& list = recovered_lock_list();
        std::lock_guard lock(list.mutex);
        const auto found = std::find_if(list.entries.begin(), list.entries.end(),
                                        [&](const RecoveredLock& entry) { return entry.identity == identity; });
        if (found != list.entries.end()) {
            if (found->count < std::numeric_limits<std::uint32_t>::max()) ++found->count;
            return;
        }
        first = RecoveredLock{identity, short_type_name(type_name), source_place(where), time::now_ms(), 1};
        list.entries.push_back(first);
    }
    // Logged outside the list's lock: a log sink that itself takes a
    // recovering lock must not find this list locked.
    log::warn("vostrel_engine::lock",
              "recovered a lock that a panic left poisoned: {} at {}; its data is used as the failed task left it",
              first.type_name, first.place);
}

std::vector<RecoveredLock> recovered_locks() {
    auto& list = recovered_lock_list();
    std::lock_guard lock(list.mutex);
    return list.entries;
}

}  // namespace vostrel
