#include "engine/bridge/session_open.hpp"

#include <algorithm>

#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"
#include "engine/bridge/refusal.hpp"
#include "engine/bridge/session_keys.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::size_t kMinimumBody = protocol::kOpeningBlockSize + protocol::kFrameOverhead;  // 96

void make_room_and_insert(SessionTable& table, Session session) {
    while (table.size() >= kMaxSessions) {
        const auto oldest = std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
            return a.second.last_seen_ms < b.second.last_seen_ms;
        });
        table.erase(oldest);
    }
    const SessionId id = session.keys.id;
    table.insert_or_assign(id, std::move(session));
}

}  // namespace

OpeningLines read_opening_lines(ByteView plaintext) {
    const std::string text = text::to_valid_utf8(
        std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()));
    std::array<std::string, 5> lines;
    std::string_view rest = text;
    for (std::string& line : lines) {
        const std::size_t end = rest.find('\n');
        line = std::string(text::trim(rest.substr(0, end)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return OpeningLines{lines[0], lines[1], lines[2], lines[3], lines[4]};
}

Answer handle_open(BridgeState& state, ByteView body) {
    if (body.size() < kMinimumBody) return Answer::empty(400);

    const ByteView block = body.first(protocol::kOpeningBlockSize);
    const auto secret = opening_secret(block);
    if (!secret) return Answer::empty(400);
    const SessionKeys keys = derive_session_keys(block, *secret);

    const auto frame = open_frame(keys, body.subspan(protocol::kOpeningBlockSize));
    if (!frame || frame->sequence != 0) return Answer::empty(400);

    OpeningLines lines = read_opening_lines(frame->plaintext);
    switch (check_ea_key(state.shared->lockout, lines.key, *state.api_key)) {
        case kKeyAccepted:
            break;
        case kKeyLocked:
            return Answer::empty(429);
        default:
            state.engine->record_ea_refused(
                make_refusal(lines.login, lines.chart, lines.platform, lines.key.empty(), false));
            return Answer::empty(401);
    }

    static constexpr std::string_view ok = "ok";
    const Bytes sealed = seal_frame(keys, 0, crypto::bytes_of(ok));
    Session session{
        .login = std::move(lines.login),
        .version = std::move(lines.version),
        .chart = std::move(lines.chart),
        .platform = std::move(lines.platform),
        .keys = keys,
        .last_seq = 0,
        .last_seen_ms = state.shared->clock->now_ms(),
    };
    make_room_and_insert(*state.sessions.lock(), std::move(session));
    return Answer::bytes(std::string(sealed.begin(), sealed.end()));
}

}  // namespace vostrel::bridge
