#pragma once
// The in-app problem log's entry point: of every record logged, it keeps the
// noteworthy ones as flat entries (time, level, readable source, one line)
// and hands them over a channel to the one thread that stores them.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "core/log.hpp"
#include "core/queue.hpp"

namespace vostrel::log {

struct AppLogEntry {
    std::int64_t id = 0;     // row id once stored; 0 until then
    std::int64_t at_ms = 0;  // Unix milliseconds; 0 for a clock before 1970
    std::string level;       // "error", "warn" or "info"
    std::string source;      // source_label of the target
    std::string message;
    friend bool operator==(const AppLogEntry&, const AppLogEntry&) = default;
};

// Errors from everywhere; warnings from the program's own code and its topics;
// information only from "executor" and "alerts". Case-sensitive, allocates nothing.
bool in_app_accepts(Level level, std::string_view target);

// The readable label the Health page shows for a target, e.g. "orders" ->
// "Orders", "vostrel_agents::llm::anthropic" -> "AI provider", else "App".
std::string source_label(std::string_view target);

// The entry for a record the in-app log keeps, else nothing.
std::optional<AppLogEntry> in_app_entry(const Record& record);

class InAppLogSender;
class InAppLogReceiver;
std::pair<InAppLogSender, InAppLogReceiver> make_in_app_log_channel();

// Unbounded, many senders, one receiver. Sending never waits; once the
// receiver is gone, sent entries are dropped without a word.
class InAppLogSender {
public:
    void send(AppLogEntry entry) const;

private:
    friend std::pair<InAppLogSender, InAppLogReceiver> make_in_app_log_channel();
    explicit InAppLogSender(std::shared_ptr<Queue<AppLogEntry>> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<Queue<AppLogEntry>> queue_;
};

class InAppLogReceiver {
public:
    InAppLogReceiver(InAppLogReceiver&&) noexcept = default;
    InAppLogReceiver& operator=(InAppLogReceiver&&) noexcept = default;
    ~InAppLogReceiver();

    // Waits for the next entry; nothing when `stop` is requested first.
    std::optional<AppLogEntry> recv(std::stop_token stop = {});
    std::optional<AppLogEntry> try_recv();

private:
    friend std::pair<InAppLogSender, InAppLogReceiver> make_in_app_log_channel();
    explicit InAppLogReceiver(std::shared_ptr<Queue<AppLogEntry>> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<Queue<AppLogEntry>> queue_;
};

}  // namespace vostrel::log
