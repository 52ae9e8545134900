#include "engine/bridge/exchange.hpp"

#include <algorithm>
#include <optional>

#include "core/text_utf8.hpp"

namespace vostrel::bridge {
namespace {

std::optional<SessionKeys> keys_of(BridgeState& state, ByteView id) {
    SessionId wanted{};
    std::copy_n(id.begin(), wanted.size(), wanted.begin());
    auto table = state.sessions.lock();
    const auto found = table->find(wanted);
    if (found == table->end()) return std::nullopt;
    return found->second.keys;
}

enum class SequenceVerdict { accepted, gone, replayed };

// Checks and takes the frame's sequence number; on acceptance `identity` is
// the session's identity.
SequenceVerdict take_sequence(BridgeState& state, const SessionId& id, std::uint64_t sequence,
                              EaIdentity& identity) {
    const std::int64_t now = state.shared->clock->now_ms();
    auto table = state.sessions.lock();
    const auto found = table->find(id);
    if (found == table->end()) return SequenceVerdict::gone;
    Session& session = found->second;
    if (sequence <= session.last_seq) return SequenceVerdict::replayed;
    session.last_seq = sequence;
    session.last_seen_ms = now;
    identity = session.identity();
    return SequenceVerdict::accepted;
}

}  // namespace

Answer handle_exchange(BridgeState& state, ByteView body) {
    if (body.size() < protocol::kSessionIdSize) return Answer::empty(400);

    const auto keys = keys_of(state, body.first(protocol::kSessionIdSize));
    if (!keys) return Answer::empty(401);

    const auto frame = open_frame(*keys, body);
    if (!frame) return Answer::empty(401);

    EaIdentity identity;
    switch (take_sequence(state, keys->id, frame->sequence, identity)) {
        case SequenceVerdict::gone:
            return Answer::empty(401);
        case SequenceVerdict::replayed:
            return Answer::empty(409);
        case SequenceVerdict::accepted:
            break;
    }

    const Bytes& plaintext = frame->plaintext;
    if (plaintext.empty()) return Answer::empty(400);

    std::string answer_text;
    if (plaintext.front() == static_cast<std::uint8_t>(protocol::kPollByte)) {
        answer_text = state.engine->take_next_command(identity).value_or(std::string{});
    } else if (plaintext.front() == static_cast<std::uint8_t>(protocol::kReplyByte)) {
        const std::string_view reply(reinterpret_cast<const char*>(plaintext.data()) + 1, plaintext.size() - 1);
        state.engine->handle_ea_reply(text::to_valid_utf8(reply));
        answer_text = "ok";
    } else {
        return Answer::empty(400);
    }

    const Bytes sealed = seal_frame(*keys, frame->sequence, crypto::bytes_of(answer_text));
    return Answer::bytes(std::string(sealed.begin(), sealed.end()));
}

}  // namespace vostrel::bridge
