#pragma once
// What the bridge tests share: an engine that records its calls, a log
// capture, and the Expert Advisor's side of the sealed session.

#include <deque>
#include <mutex>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "core/tests/log_capture.hpp"
#include "engine/bridge/answer.hpp"
#include "engine/bridge/engine_link.hpp"
#include "engine/bridge/session_keys.hpp"

namespace vostrel::bridge {

// Readable failure output for answers.
inline void PrintTo(const Answer& answer, std::ostream* out) {
    *out << answer.status << " [" << answer.content_type << "] " << answer.body.size() << " bytes";
    if (answer.content_type.starts_with("text/")) *out << " \"" << answer.body << "\"";
}

}  // namespace vostrel::bridge

namespace vostrel::bridge::testing {

class FakeEngine final : public EngineLink {
public:
    std::optional<std::string> take_next_command(const EaIdentity& ea) override {
        std::lock_guard lock(mutex_);
        polls.push_back(ea);
        if (queue.empty()) return std::nullopt;
        std::string next = queue.front();
        queue.pop_front();
        return next;
    }
    void handle_ea_reply(std::string reply_text) override {
        std::lock_guard lock(mutex_);
        replies.push_back(std::move(reply_text));
    }
    void record_ea_refused(EaRefusal refusal) override {
        std::lock_guard lock(mutex_);
        refusals.push_back(std::move(refusal));
    }

    void push_command(std::string hand_out) {
        std::lock_guard lock(mutex_);
        queue.push_back(std::move(hand_out));
    }

    // Read these only while no request is in flight.
    std::deque<std::string> queue;
    std::vector<EaIdentity> polls;
    std::vector<std::string> replies;
    std::vector<EaRefusal> refusals;

private:
    std::mutex mutex_;
};

struct LogCapture final : vostrel::testing::CaptureSink {
    std::size_t count(log::Level level, std::string_view target) const {
        std::size_t n = 0;
        for (const auto& record : records()) n += record.level == level && record.target == target;
        return n;
    }
    std::vector<log::Record> snapshot() const { return records(); }
};

// Installs a capture for the life of a test.
class ScopedLogCapture {
public:
    ScopedLogCapture() : previous_(log::install_sink(capture)) {}
    ~ScopedLogCapture() { log::install_sink(previous_); }
    std::shared_ptr<LogCapture> capture = std::make_shared<LogCapture>();

private:
    std::shared_ptr<log::Sink> previous_;
};

inline std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline ByteView as_bytes(std::string_view text) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The Expert Advisor's half of a session.
struct EaSide {
    OpeningBlock block = make_opening_block();
    SessionKeys keys = derive_session_keys(ByteView(block), *opening_secret(ByteView(block)));

    // Body of POST "/open": block, then the opening frame with sequence 0.
    std::string opening_body(std::string_view plaintext, std::uint64_t sequence = 0) const {
        std::string body(block.begin(), block.end());
        body += as_text(seal_frame_as(keys, Direction::ea_to_server, sequence, as_bytes(plaintext)));
        return body;
    }
    std::string frame(std::uint64_t sequence, std::string_view plaintext) const {
        return as_text(seal_frame_as(keys, Direction::ea_to_server, sequence, as_bytes(plaintext)));
    }
    std::optional<OpenedFrame> open_answer(std::string_view answer) const {
        return open_frame_as(keys, Direction::server_to_ea, as_bytes(answer));
    }
};

}  // namespace vostrel::bridge::testing
