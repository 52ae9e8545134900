#include "engine/bridge/router.hpp"

#include <array>
#include <utility>

#include "engine/bridge/exchange.hpp"
#include "engine/bridge/greeting.hpp"
#include "engine/bridge/plain_routes.hpp"
#include "engine/bridge/query_string.hpp"
#include "engine/bridge/session_open.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kRoutes{{
    {"/hello", "GET"},
    {"/open", "POST"},
    {"/x", "POST"},
    {"/next", "GET"},
    {"/ack", "POST"},
    {"/health", "GET"},
}};

ByteView bytes_of(std::string_view body) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
}

}  // namespace

std::optional<std::string_view> route_method(std::string_view path) {
    for (const auto& [route, method] : kRoutes) {
        if (route == path) return method;
    }
    return std::nullopt;
}

Answer route_request(BridgeState& state, std::string_view method, std::string_view target, std::string_view body) {
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query = question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);

    const auto wanted = route_method(path);
    if (!wanted) return Answer::empty(404);
    if (method != *wanted) return Answer::empty(405);

    if (path == "/hello") {
        const auto decoded = decode_hello_query(query);
        if (!decoded) return Answer::text(400, query_failure_text(decoded.error()));
        return handle_hello(state, *decoded);
    }
    if (path == "/open") return handle_open(state, bytes_of(body));
    if (path == "/x") return handle_exchange(state, bytes_of(body));
    if (path == "/next") {
        const auto decoded = decode_next_query(query);
        if (!decoded) return Answer::text(400, query_failure_text(decoded.error()));
        return handle_next_outdated(state, *decoded);
    }
    if (path == "/ack") return handle_ack_outdated();
    return handle_health();
}

}  // namespace vostrel::bridge
