#include "agents/tasks/task_health.hpp"

#include "core/text_utf8.hpp"

namespace vostrel::tasks {
namespace {

TaskHealth& record_of(std::map<std::string, TaskHealth, std::less<>>& records, std::string_view name) {
    auto it = records.find(name);
    if (it == records.end()) {
        TaskHealth fresh;
        fresh.name = std::string(name);
        it = records.emplace(fresh.name, std::move(fresh)).first;
    }
    return it->second;
}

}  // namespace

void HealthTable::ensure(std::string_view name) {
    auto records = records_.lock();
    record_of(*records, name);
}

void HealthTable::record_fault(std::string_view name, const Fault& fault) {
    auto records = records_.lock();
    TaskHealth& record = record_of(*records, name);
    if (fault.counts_as_restart) ++record.restarts;
    record.last_error = std::string(text::cut_to_code_points(fault.reason, kLastErrorChars));
    record.last_failure_ms = fault.wall_ms;
    if (fault.stopped) record.stopped = *fault.stopped;
}

std::optional<TaskHealth> HealthTable::find(std::string_view name) const {
    auto records = records_.lock();
    const auto it = records->find(name);
    if (it == records->end()) return std::nullopt;
    return it->second;
}

std::vector<TaskHealth> HealthTable::troubled() const {
    auto records = records_.lock();
    std::vector<TaskHealth> troubled;
    for (const auto& [name, record] : *records) {
        if (record.restarts != 0 || record.stopped) troubled.push_back(record);
    }
    return troubled;
}

}  // namespace vostrel::tasks
