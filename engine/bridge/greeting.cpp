#include "engine/bridge/greeting.hpp"

#include <array>

#include "core/crypto.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"
#include "engine/bridge/outdated_text.hpp"
#include "engine/bridge/protocol_constants.hpp"
#include "engine/bridge/refusal.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::size_t kMaxLoginBytes = 20;
constexpr std::size_t kMaxServerChars = 80;

std::optional<std::string> take(const QueryParams& params, std::string_view name) {
    const auto value = params.get(name);
    return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

bool valid_login(std::string_view login) {
    if (login.empty() || login.size() > kMaxLoginBytes) return false;
    for (const char c : login) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool valid_server(std::string_view server) {
    if (server.empty()) return false;
    std::size_t count = 0;
    for (const char32_t c : text::CodePoints(server)) {
        if (++count > kMaxServerChars) return false;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

Result<HelloQuery> decode_hello_query(std::string_view query) {
    static constexpr std::array<std::string_view, 5> names{"login", "server", "platform", "proof", "chart"};
    auto params = decode_query(query, names);
    if (!params) return std::unexpected(params.error());
    return HelloQuery{take(*params, "login"), take(*params, "server"), take(*params, "platform"),
                      take(*params, "proof"), take(*params, "chart")};
}

std::string hello_proof(std::string_view api_key, std::string_view login, std::string_view server,
                        std::string_view platform) {
    const crypto::Sha256Digest key = crypto::sha256(api_key);
    std::string message;
    message.reserve(protocol::kGreetingLabel.size() + login.size() + server.size() + platform.size() + 2);
    message.append(protocol::kGreetingLabel).append(login).append("\n").append(server).append("\n").append(platform);
    return crypto::hex_encode(crypto::hmac_sha256(crypto::ByteView(key), crypto::bytes_of(message)));
}

Answer handle_hello(BridgeState& state, const HelloQuery& query) {
    const std::string platform = platform_text(view(query.platform));
    const std::string login(text::trim(query.login.value_or("")));
    const std::string server(text::trim(query.server.value_or("")));

    if (!valid_login(login) || !valid_server(server)) {
        state.engine->record_ea_refused(make_refusal(login, std::nullopt, platform, false, true));
        return Answer::text(426, kUpdateText);
    }
    if (!query.proof) {
        state.engine->record_ea_refused(make_refusal(login, std::nullopt, platform, false, true));
        return Answer::text(409, "update Corvale (Settings > Connect MetaTrader)");
    }

    const std::string given = ascii_lower(text::trim(*query.proof));
    // Without a usable key there is nothing to prove: every proof is wrong.
    const std::string expected = state.api_key->empty() ? std::string{} : hello_proof(*state.api_key, login, server, platform);
    switch (check_ea_key(state.shared->lockout, given, expected)) {
        case kKeyAccepted:
            return Answer::bytes(std::string(protocol::kGreetingAnswer));
        case kKeyLocked:
            return Answer::empty(429);
        default:
            state.engine->record_ea_refused(make_refusal(login, view(query.chart), platform, given.empty(), false));
            return Answer::empty(401);
    }
}

}  // namespace vostrel::bridge
