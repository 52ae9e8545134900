#include "app/page_server_ws.hpp"

#include <atomic>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "app/page_server_messages.hpp"
#include "app/shell_permissions.hpp"
#include "core/json_reader.hpp"
#include "core/log.hpp"

namespace vostrel::app::pages {

namespace {

constexpr std::string_view kLogTarget = "page_server";
constexpr std::size_t kMessageLimit = 1024 * 1024;
// Private-use close code: the window's key is from an earlier run.
constexpr auto kStaleKeyClose = static_cast<websocket::close_code>(4401);

}  // namespace

WsSession::WsSession(beast::tcp_stream stream, std::shared_ptr<ServerContext> context)
    : ws_(std::move(stream)), context_(std::move(context)) {}

void WsSession::start(std::uint64_t id, http::request<http::string_body> request) {
    id_ = id;
    boost::asio::dispatch(ws_.get_executor(), [self = shared_from_this(),
                                               request = std::move(request)]() mutable {
        auto& ws = self->ws_;
        beast::get_lowest_layer(ws).expires_never();  // the WebSocket keeps its own timers
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws.read_message_max(kMessageLimit);
        auto upgrade = std::make_shared<http::request<http::string_body>>(std::move(request));
        ws.async_accept(*upgrade, [self, upgrade](beast::error_code error) { self->on_accept(error); });
    });
}

void WsSession::shutdown() {
    boost::asio::post(ws_.get_executor(), [self = shared_from_this()] {
        if (!self->accepted_) {
            beast::get_lowest_layer(self->ws_).close();
            return self->finish();
        }
        self->close_after_writes(websocket::close_reason(websocket::close_code::going_away));
    });
}

void WsSession::abort() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

void WsSession::deliver_event(const std::optional<std::string>& label,
                              std::shared_ptr<const std::string> message) {
    boost::asio::post(ws_.get_executor(), [self = shared_from_this(), label, message] {
        if (!self->label_ || (label && *label != *self->label_)) return;
        self->send(message);
    });
}

void WsSession::on_accept(beast::error_code error) {
    if (error) return finish();
    accepted_ = true;
    read();
}

void WsSession::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
        self->on_read(error);
    });
}

void WsSession::on_read(beast::error_code error) {
    if (error) return finish();  // closed by the page, timed out, or too large
    const std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (closing_) return;
    if (!ws_.got_text()) {
        log::warn(kLogTarget, "dropped a binary message from a window: messages are JSON text");
    } else if (!label_) {
        greet(text);
    } else {
        handle(text);
    }
    if (!closing_) read();
}

void WsSession::greet(std::string_view text) {
    const auto hello = json::parse_json(text);
    if (!hello || !hello->is_object() || !hello->contains("secret") ||
        !(*hello)["secret"].is_string()) {
        log::warn(kLogTarget, "closed a window connection: {}", kBadHello);
        return close_after_writes(websocket::close_reason(websocket::close_code::policy_error,
                                                           {kBadHello.data(), kBadHello.size()}));
    }
    auto label = context_->keys.label_for_secret((*hello)["secret"].get<std::string>());
    if (!label) {
        log::info(kLogTarget, "refused a window connection whose key is from an earlier run");
        send(std::make_shared<const std::string>(refused_message(kStaleSecret)));
        return close_after_writes(websocket::close_reason(kStaleKeyClose, ""));
    }
    label_ = std::move(label);
    log::info(kLogTarget, "the {} window connected", *label_);
    send(std::make_shared<const std::string>(welcome_message(*label_, context_->version)));
    announced_ = true;
    announce(context_->on_window_opened);
}

void WsSession::handle(std::string_view text) {
    const auto message = json::parse_json(text);
    if (!message) {
        log::warn(kLogTarget, "dropped a message from the {} window that is not JSON: {}", *label_,
                  message.error().message);
        return;
    }
    if (!message->is_object()) {
        log::warn(kLogTarget, "dropped a message from the {} window that is not a JSON object",
                  *label_);
        return;
    }
    if (message->contains("emit")) return handle_page_event(*message);
    if (message->contains("op")) return handle_shell_operation(*message);
    if (message->contains("id")) return handle_command(*message);
    log::warn(kLogTarget, "dropped a message from the {} window that is neither a command nor an event",
              *label_);
}

void WsSession::handle_command(const nlohmann::json& message) {
    const nlohmann::json& id = message["id"];
    if (!id.is_number()) {
        log::warn(kLogTarget, "dropped a command from the {} window without a numeric id", *label_);
        return;
    }
    const auto cmd = message.find("cmd");
    const auto args = message.find("args");
    const bool well_formed = cmd != message.end() && cmd->is_string() &&
                             (args == message.end() || args->is_object());
    if (!well_formed) {
        return send(std::make_shared<const std::string>(
            answer_message(id, fail(std::string(kBadCommandMessage)))));
    }

    // The answer may come from any thread; it is queued on this session's
    // strand, and dropped when the server has stopped or the window has gone.
    auto respond = [weak = weak_from_this(), liveness = context_->liveness,
                    executor = ws_.get_executor(), id,
                    answered = std::make_shared<std::atomic_flag>()](Result<AnswerJson> result) {
        if (answered->test_and_set()) return;
        auto text = std::make_shared<const std::string>(answer_message(id, result));
        liveness->post(executor, [weak, text] {
            if (const auto self = weak.lock()) self->send(text);
        });
    };
    context_->on_command(CommandCall{*label_, cmd->get<std::string>(),
                                     args == message.end() ? nlohmann::json::object() : *args,
                                     std::move(respond)});
}

void WsSession::handle_page_event(const nlohmann::json& message) {
    const nlohmann::json& name = message["emit"];
    if (!name.is_string()) {
        log::warn(kLogTarget, "dropped an event from the {} window without a name", *label_);
        return;
    }
    const std::string event = name.get<std::string>();
    if (!page_event_allowed(*label_, event)) {
        log::warn(kLogTarget, "dropped the event {} from the {} window: pages may not send it", event,
                  *label_);
        return;
    }
    if (context_->on_page_event) {
        context_->on_page_event(*label_, event, message.value("payload", nlohmann::json()));
    }
}

// {"id", "op": "module.operation", "args"}: the window's permissions first,
// then whether this server can do it at all; answered like a command.
void WsSession::handle_shell_operation(const nlohmann::json& message) {
    const nlohmann::json& id = message["id"];
    const nlohmann::json& op = message["op"];
    if (!id.is_number() || !op.is_string()) {
        log::warn(kLogTarget, "dropped a shell operation from the {} window without a numeric id and a name",
                  *label_);
        return;
    }
    const std::string name = op.get<std::string>();
    const auto dot = name.find('.');
    const std::string_view module = dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(0, dot);
    const std::string_view operation = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
    const auto args = message.value("args", nlohmann::json::object());

    Result<nlohmann::json> result = nlohmann::json(nullptr);
    if (auto allowed = check_shell_operation(*label_, module, operation); !allowed) {
        result = std::unexpected(allowed.error());
    } else if (!context_->on_shell_operation) {
        result = fail(fmt::format("Command {} not found", name));
    } else {
        result = context_->on_shell_operation(*label_, module, operation, args);
    }
    send(std::make_shared<const std::string>(answer_message(id, result)));
}

void WsSession::send(std::shared_ptr<const std::string> message) {
    if (closing_ || finished_) return;
    outbox_.push_back(std::move(message));
    if (!writing_) write_next();
}

void WsSession::write_next() {
    if (outbox_.empty()) {
        writing_ = false;
        if (close_reason_) {
            const auto reason = *std::exchange(close_reason_, std::nullopt);
            ws_.async_close(reason, [self = shared_from_this()](beast::error_code) { self->finish(); });
        }
        return;
    }
    writing_ = true;
    ws_.text(true);
    ws_.async_write(boost::asio::buffer(*outbox_.front()),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                        self->on_write(error);
                    });
}

void WsSession::on_write(beast::error_code error) {
    if (error) return finish();
    outbox_.pop_front();
    write_next();
}

void WsSession::close_after_writes(websocket::close_reason reason) {
    if (closing_ || finished_) return;
    closing_ = true;
    close_reason_ = std::move(reason);
    if (!writing_) write_next();
}

void WsSession::finish() {
    if (finished_) return;
    finished_ = true;
    outbox_.clear();
    // Whatever else is pending on this connection (a close waiting on a read
    // that failed) ends now rather than when the server stops.
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    if (announced_) announce(context_->on_window_closed);
    context_->sessions.remove(id_);
}

void WsSession::announce(const WindowPresenceHandler& handler) {
    if (!handler || !label_) return;
    // Not once the server is stopping: the program is going, not the window.
    context_->liveness->run_if_alive([&] { handler(*label_); });
}

}  // namespace vostrel::app::pages
