#include "tools/ea-sim/greeting_request.hpp"

#include <fmt/format.h>

#include "engine/bridge/greeting.hpp"

namespace vostrel::ea_sim {

std::string form_encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(c);
        } else {
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::string hello_target(const GreetingParams& params) {
    const std::string proof =
        params.empty_proof ? std::string()
                           : bridge::hello_proof(params.key, params.login, params.server, params.platform);
    return fmt::format("/hello?login={}&server={}&platform={}&proof={}&chart={}", form_encode(params.login),
                       form_encode(params.server), form_encode(params.platform), proof, form_encode(params.chart));
}

std::string outdated_poll_target(std::string_view login, std::string_view chart, std::string_view platform) {
    return fmt::format("/next?account={}&chart={}&platform={}", form_encode(login), form_encode(chart),
                       form_encode(platform));
}

}  // namespace vostrel::ea_sim
