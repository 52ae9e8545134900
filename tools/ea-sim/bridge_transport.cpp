#include "tools/ea-sim/bridge_transport.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "core/number_text.hpp"

namespace vostrel::ea_sim {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Bridge answers are a sealed frame or a short text; anything larger is not the bridge.
constexpr std::uint64_t kAnswerLimit = 4 * 1024 * 1024;

beast::string_view view(std::string_view text) { return {text.data(), text.size()}; }

}  // namespace

Result<BridgeAddress> parse_bridge_url(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    const auto refuse = [url] {
        return fail(fmt::format("`{}` is not a bridge address: write http://HOST:PORT, for example "
                                "http://127.0.0.1:8080.",
                                url));
    };
    if (!url.starts_with(scheme)) return refuse();
    std::string_view rest = url.substr(scheme.size());
    if (rest.ends_with('/')) rest.remove_suffix(1);
    if (rest.empty() || rest.find_first_of("/?#@[]") != std::string_view::npos) return refuse();

    BridgeAddress address;
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        const auto port = parse_wire_integer(rest.substr(colon + 1));
        if (!port || *port < 1 || *port > 65535 || rest.substr(colon + 1).starts_with('+')) return refuse();
        address.port = static_cast<std::uint16_t>(*port);
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) return refuse();
    address.host = std::string(rest);
    return address;
}

HttpTransport::HttpTransport(BridgeAddress address, std::chrono::seconds time_limit)
    : address_(std::move(address)), time_limit_(time_limit) {}

Result<HttpAnswer> HttpTransport::get(std::string_view target) { return call(false, target, {}); }

Result<HttpAnswer> HttpTransport::post(std::string_view target, std::string_view body) {
    return call(true, target, body);
}

Result<HttpAnswer> HttpTransport::call(bool post, std::string_view target, std::string_view body) {
    net::io_context io;
    beast::tcp_stream stream(io);
    beast::error_code error;

    tcp::resolver resolver(io);
    const auto endpoints = resolver.resolve(address_.host, std::to_string(address_.port), error);
    if (error) return fail(fmt::format("Cannot find the bridge host {}: {}.", address_.host, error.message()));
    stream.expires_after(time_limit_);
    stream.connect(endpoints, error);
    if (error) {
        return fail(fmt::format("Cannot reach the bridge at {}:{}: {}.", address_.host, address_.port,
                                error.message()));
    }

    http::request<http::string_body> request{post ? http::verb::post : http::verb::get, view(target), 11};
    request.set(http::field::host, fmt::format("{}:{}", address_.host, address_.port));
    request.set(http::field::user_agent, "vostrel-ea-sim");
    if (post) {
        request.set(http::field::content_type, "application/octet-stream");
        request.body() = std::string(body);
    }
    request.prepare_payload();
    stream.expires_after(time_limit_);
    http::write(stream, request, error);
    if (error) return fail(fmt::format("Sending to the bridge failed: {}.", error.message()));

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(kAnswerLimit);
    stream.expires_after(time_limit_);
    http::read(stream, buffer, parser, error);
    if (error) return fail(fmt::format("Reading the bridge's answer failed: {}.", error.message()));

    stream.socket().shutdown(tcp::socket::shutdown_both, error);
    auto response = parser.release();
    return HttpAnswer{response.result_int(), std::move(response.body())};
}

}  // namespace vostrel::ea_sim
