#include "app/page_server_http.hpp"

#include <atomic>
#include <chrono>
#include <string_view>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>

#include "app/page_server_checks.hpp"
#include "app/page_server_messages.hpp"
#include "app/page_server_ws.hpp"
#include "core/json_reader.hpp"
#include "core/log.hpp"

namespace vostrel::app::pages {

namespace {

constexpr std::string_view kLogTarget = "page_server";
// Commands carry whole files: a price file of any length, a 50 MiB statement
// or five 20 MiB chat attachments in base64 (about 140 MB). Beyond this a
// body is refused before it is read.
constexpr std::size_t kBodyLimit = 160 * 1024 * 1024;
constexpr auto kReadTimeout = std::chrono::seconds(60);
constexpr auto kLingerTimeout = std::chrono::seconds(2);

// Beast of this Boost speaks boost::string_view.
std::string_view view(beast::string_view text) {
    return {text.data(), text.size()};
}
beast::string_view beast_view(std::string_view text) {
    return {text.data(), text.size()};
}

struct Refusal {
    http::status status;
    std::string_view sentence;
};

std::optional<Refusal> check_origin(const http::request_header<>& request, std::uint16_t port,
                                    bool required) {
    const auto origin = request.find(http::field::origin);
    if (origin == request.end()) {
        if (required) return Refusal{http::status::forbidden, kForeignOrigin};
        return std::nullopt;
    }
    if (!origin_allowed(view(origin->value()), port)) {
        return Refusal{http::status::forbidden, kForeignOrigin};
    }
    return std::nullopt;
}

std::optional<Refusal> check_request(const http::request_header<>& request, std::uint16_t port) {
    if (!host_allowed(view(request[http::field::host]), port)) {
        return Refusal{http::status::forbidden, kForeignHost};
    }
    return check_origin(request, port, false);
}

// The dispatcher answers refusals with fixed sentences; HTTP callers also get
// them as statuses.
http::status ipc_status(std::string_view cmd, const Error& error) {
    if (error.message == fmt::format("Command {} not found", cmd)) return http::status::not_found;
    if (error.message == fmt::format("{} is not available in this window", cmd)) {
        return http::status::forbidden;
    }
    if (error.message.starts_with("invalid args `")) return http::status::bad_request;
    return http::status::internal_server_error;
}

std::string_view cache_control(std::string_view path) {
    if (path.ends_with(".html")) return "no-store";
    // Front-end build names under /assets/ change with their contents.
    if (path.starts_with("/assets/")) return "public, max-age=31536000, immutable";
    return "no-cache";
}

}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<ServerContext> context)
    : stream_(std::move(socket)), context_(std::move(context)) {}

void HttpSession::start(std::uint64_t id) {
    id_ = id;
    boost::asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
}

void HttpSession::shutdown() {
    boost::asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
}

void HttpSession::abort() {
    beast::error_code ignored;
    stream_.socket().close(ignored);
}

void HttpSession::read_header() {
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kReadTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                                self->on_header(error);
                            });
}

void HttpSession::on_header(beast::error_code error) {
    // The parser measures a declared Content-Length against the limit here.
    if (error == http::error::body_limit) {
        return send_json(http::status::payload_too_large, error_body(kBodyTooLarge), false);
    }
    // A closed or silent connection, or an unreadable header: nobody to answer.
    if (error) return close();
    const auto& request = parser_->get();
    if (const auto refusal = check_request(request, context_->port)) {
        // The path only: a window's address carries its launch code in the query.
        log::warn(kLogTarget, "refused a request for {}: {}", target_path(view(request.target())),
                  refusal->sentence);
        return send_json(refusal->status, error_body(refusal->sentence), false);
    }
    if (beast::websocket::is_upgrade(request)) {
        if (target_path(view(request.target())) != "/ws") {
            return send_json(http::status::not_found, error_body(kWebSocketElsewhere), false);
        }
        if (const auto refusal = check_origin(request, context_->port, true)) {
            log::warn(kLogTarget, "refused a window connection: {}", refusal->sentence);
            return send_json(refusal->status, error_body(refusal->sentence), false);
        }
        return upgrade();
    }
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                         self->on_request(error);
                     });
}

void HttpSession::on_request(beast::error_code error) {
    if (error == http::error::body_limit) {
        return send_json(http::status::payload_too_large, error_body(kBodyTooLarge), false);
    }
    if (error) return close();
    route(parser_->get());
}

void HttpSession::route(const Request& request) {
    const std::string_view path = target_path(view(request.target()));
    const auto method = request.method();
    std::string_view allowed;
    if (path == "/launch") {
        if (method == http::verb::post) return exchange_launch_code(request);
        allowed = "POST";
    } else if (path.starts_with("/ipc/")) {
        if (method == http::verb::post) return call_command(request, path);
        allowed = "POST";
    } else {
        if (method == http::verb::get || method == http::verb::head) return serve_asset(request);
        allowed = "GET, HEAD";
    }
    http::response<http::string_body> response{http::status::method_not_allowed, request.version()};
    response.set(http::field::allow, beast_view(allowed));
    response.set(http::field::content_type, "application/json");
    response.body() = error_body(fmt::format("{} does not take {} requests.", path,
                                             view(request.method_string())));
    response.prepare_payload();
    send(std::move(response), request.keep_alive());
}

void HttpSession::serve_asset(const Request& request) {
    auto found = context_->assets.find_for_request(target_path(view(request.target())));
    if (!found) {
        return send_json(http::status::internal_server_error, error_body(kNoInterface),
                         request.keep_alive());
    }
    http::response<http::string_body> response{http::status::ok, request.version()};
    response.set(http::field::content_type, found->content_type);
    response.set(http::field::cache_control, beast_view(cache_control(found->path)));
    response.set(http::field::vary, "Accept-Encoding");
    if (found->path.ends_with(".html")) {
        response.set("Content-Security-Policy", context_->content_security_policy);
    }
    if (accepts_brotli(view(request[http::field::accept_encoding]))) {
        response.set(http::field::content_encoding, "br");
        response.body() = std::string(found->stored);
    } else {
        response.body() = std::move(found->plain);
    }
    response.prepare_payload();
    if (request.method() == http::verb::head) response.body().clear();  // Content-Length stays
    send(std::move(response), request.keep_alive());
}

void HttpSession::exchange_launch_code(const Request& request) {
    const auto body = json::parse_json(request.body());
    const bool well_formed = body && body->is_object() && body->contains("code") &&
                             (*body)["code"].is_string();
    if (!well_formed) {
        return send_json(http::status::bad_request, error_body(kBadLaunchRequest),
                         request.keep_alive());
    }
    const auto grant = context_->keys.redeem((*body)["code"].get<std::string>());
    if (!grant) {
        log::warn(kLogTarget, "refused a launch code that is unknown or already used");
        return send_json(http::status::forbidden, error_body(kUnknownLaunchCode),
                         request.keep_alive());
    }
    log::info(kLogTarget, "the {} window exchanged its launch code", grant->label);
    send_json(http::status::ok,
              json_text(nlohmann::json{{"secret", grant->secret}, {"label", grant->label}}),
              request.keep_alive());
}

void HttpSession::call_command(const Request& request, std::string_view path) {
    const bool keep_alive = request.keep_alive();
    const auto token = bearer_token(view(request[http::field::authorization]));
    if (!token) return send_json(http::status::unauthorized, error_body(kMissingSecret), keep_alive);
    auto label = context_->keys.label_for_secret(*token);
    if (!label) return send_json(http::status::unauthorized, error_body(kStaleSecret), keep_alive);

    auto args = json::parse_json(request.body());
    if (!args) {
        return send_json(http::status::bad_request, error_body(not_json_sentence(args.error())),
                         keep_alive);
    }
    if (!args->is_object()) {
        return send_json(http::status::bad_request, error_body(kArgsNotObject), keep_alive);
    }

    std::string cmd(path.substr(std::string_view("/ipc/").size()));
    // The answer may come from any thread; it is written on this session's
    // strand, and dropped when the server has stopped or the client has gone.
    auto respond = [weak = weak_from_this(), liveness = context_->liveness,
                    executor = stream_.get_executor(), cmd, keep_alive,
                    answered = std::make_shared<std::atomic_flag>()](Result<AnswerJson> result) {
        if (answered->test_and_set()) return;
        const auto status = result ? http::status::ok : ipc_status(cmd, result.error());
        std::string body = result ? json_text(*result) : error_body(page_error_text(result.error()));
        liveness->post(executor, [weak, status, body = std::move(body), keep_alive]() mutable {
            if (const auto self = weak.lock()) self->send_json(status, std::move(body), keep_alive);
        });
    };
    stream_.expires_never();  // a command may take as long as it needs
    context_->on_command(CommandCall{std::move(*label), std::move(cmd), std::move(*args), std::move(respond)});
}

void HttpSession::upgrade() {
    auto request = parser_->release();
    auto session = std::make_shared<WsSession>(std::move(stream_), context_);
    closed_ = true;  // the socket now belongs to the WebSocket session
    context_->sessions.remove(id_);
    if (const auto id = context_->sessions.add(session)) session->start(*id, std::move(request));
}

void HttpSession::send(http::response<http::string_body> response, bool keep_alive) {
    response.keep_alive(keep_alive);
    response_ = std::move(response);
    stream_.expires_after(kReadTimeout);
    http::async_write(stream_, *response_,
                      [self = shared_from_this(), keep_alive](beast::error_code error, std::size_t) {
                          self->on_write(keep_alive, error);
                      });
}

void HttpSession::send_json(http::status status, std::string body, bool keep_alive) {
    if (closed_) return;
    http::response<http::string_body> response{status, 11};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.body() = std::move(body);
    response.prepare_payload();
    send(std::move(response), keep_alive);
}

void HttpSession::on_write(bool keep_alive, beast::error_code error) {
    response_.reset();
    if (error) return close();
    if (!keep_alive) return linger();
    read_header();
}

void HttpSession::linger() {
    // Half-close, then read and drop what the client still sends: closing with
    // unread bytes (a refused body) would reset the connection and could take
    // the answer with it.
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTimeout);
    drain_.resize(8192);
    drain();
}

void HttpSession::drain() {
    stream_.async_read_some(boost::asio::buffer(drain_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                                if (error) return self->close();
                                self->drain();
                            });
}

void HttpSession::close() {
    if (closed_) return;
    closed_ = true;
    stream_.close();
    context_->sessions.remove(id_);
}

}  // namespace vostrel::app::pages
