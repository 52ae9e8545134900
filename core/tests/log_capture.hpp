#pragma once
// A log sink that keeps every record for a test to read, and a guard that
// installs one for its lifetime. Records may arrive from any thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.hpp"

namespace vostrel::testing {

class CaptureSink : public log::Sink {
public:
    void write(const log::Record& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
    }

    std::vector<log::Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const auto& record : records()) found.push_back(record.message);
        return found;
    }

    std::vector<std::string> messages(log::Level level) const {
        std::vector<std::string> found;
        for (const auto& record : records()) {
            if (record.level == level) found.push_back(record.message);
        }
        return found;
    }

    // Records whose message contains `text`.
    std::size_t count_containing(std::string_view text) const {
        std::size_t found = 0;
        for (const auto& record : records()) found += record.message.find(text) != std::string::npos;
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::vector<log::Record> records_;
};

// Installs a CaptureSink and puts the previous sink back when it ends.
class ScopedLogCapture {
public:
    ScopedLogCapture() : previous_(log::install_sink(sink_)) {}
    ~ScopedLogCapture() { log::install_sink(previous_); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    CaptureSink& operator*() const { return *sink_; }
    CaptureSink* operator->() const { return sink_.get(); }

private:
    std::shared_ptr<CaptureSink> sink_ = std::make_shared<CaptureSink>();
    std::shared_ptr<log::Sink> previous_;
};

}  // namespace vostrel::testing
