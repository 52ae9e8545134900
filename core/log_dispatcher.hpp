#pragma once
// The one log sink of the program: every record goes to the console and the
// daily files when the output filter keeps it, and to the in-app log when
// that log's own choice keeps it.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/in_app_log.hpp"
#include "core/log.hpp"
#include "core/log_file_sink.hpp"

namespace vostrel::log {

// "2026-01-31T12:34:56.789Z  WARN orders: message"
std::string format_log_line(const Record& record);

// Writes a line and a line end to standard output.
void write_to_standard_output(std::string_view line);

class LogDispatcher final : public Sink {
public:
    using ConsoleWriter = std::move_only_function<void(std::string_view)>;

    struct Outputs {
        ConsoleWriter console;                 // empty: no console output
        std::unique_ptr<FileLogOutput> file;   // empty: no file output
        std::optional<InAppLogSender> in_app;  // empty: no in-app log
    };

    explicit LogDispatcher(Outputs outputs) : outputs_(std::move(outputs)) {}

    void write(const Record& record) override;

private:
    Outputs outputs_;
    std::mutex console_mutex_;  // keeps console lines whole and in one order
};

}  // namespace vostrel::log
