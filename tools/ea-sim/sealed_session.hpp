#pragma once
// The Expert Advisor's half of the sealed session: it makes the opening
// block, derives the same keys as the server, seals its frames in its own
// direction with a sequence number that only ever grows, and opens the
// server's answers. The frame and key code is the bridge's own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/bridge/session_keys.hpp"

namespace vostrel::ea_sim {

// The five lines of the opening frame.
struct OpeningIdentity {
    std::string key;
    std::string login;
    std::string platform;
    std::string version;
    std::string chart;
};

class SealedSession {
public:
    // A fresh random opening block.
    SealedSession();
    explicit SealedSession(const bridge::OpeningBlock& block);

    const bridge::SessionKeys& keys() const { return keys_; }

    // Body of POST "/open": the block, then the identity sealed with sequence 0.
    std::string opening_body(const OpeningIdentity& identity) const;
    // Whether the answer to the opening is the sealed "ok" with sequence 0.
    bool accepts_opening_answer(std::string_view answer) const;

    struct Frame {
        std::uint64_t sequence = 0;
        std::string bytes;
    };
    // The next frame of the session: its sequence number is one above the last.
    Frame seal_next(std::string_view plaintext);
    // The plaintext of the server's answer to the frame `sequence`; nothing
    // when it does not open or answers another frame.
    std::optional<std::string> open_answer(std::string_view answer, std::uint64_t sequence) const;

private:
    bridge::OpeningBlock block_;
    bridge::SessionKeys keys_;
    std::uint64_t last_sequence_ = 0;
};

}  // namespace vostrel::ea_sim
