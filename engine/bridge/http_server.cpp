#include "engine/bridge/http_server.hpp"

#include <optional>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "engine/bridge/router.hpp"

namespace vostrel::bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct BridgeListener::Parts {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
};

BridgeListener::BridgeListener(std::unique_ptr<Parts> parts, std::uint16_t port)
    : parts_(std::move(parts)), port_(port) {}
BridgeListener::BridgeListener(BridgeListener&&) noexcept = default;
BridgeListener& BridgeListener::operator=(BridgeListener&&) noexcept = default;
BridgeListener::~BridgeListener() = default;

namespace {

constexpr std::size_t kWorkerThreads = 4;

std::error_code to_std(const beast::error_code& error) {
    if (error.category() == boost::system::system_category()) {
        return {error.value(), std::system_category()};
    }
    if (error.category() == boost::system::generic_category()) {
        return {error.value(), std::generic_category()};
    }
    return std::make_error_code(std::errc::io_error);
}

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }
beast::string_view beast_view(std::string_view text) { return {text.data(), text.size()}; }

// A failed accept that concerns one caller only; the listener goes on.
bool passing_accept_error(const beast::error_code& error) {
    return error == asio::error::connection_aborted || error == asio::error::connection_reset ||
           error == asio::error::try_again || error == asio::error::interrupted;
}

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, std::shared_ptr<BridgeState> state, asio::thread_pool& workers)
        : stream_(std::move(socket)), state_(std::move(state)), workers_(workers) {}

    void read() {
        parser_.emplace();
        parser_->body_limit(kMaxBodyBytes);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_read(error); });
    }

private:
    void on_read(beast::error_code error) {
        if (error == http::error::body_limit) return send(Answer::empty(413), 11, false, {});
        if (error == http::error::end_of_stream) return close();
        if (error) {
            // An unreadable request gets a plain 400; a broken socket gets nothing.
            if (error.category() == http::make_error_code(http::error::bad_target).category()) {
                return send(Answer::empty(400), 11, false, {});
            }
            return close();
        }
        auto request = parser_->release();
        const bool keep_alive = request.keep_alive();
        const unsigned version = request.version();
        asio::post(workers_, [self = shared_from_this(), request = std::move(request), keep_alive, version] {
            const std::string_view path = view(request.target()).substr(0, view(request.target()).find('?'));
            Answer answer = route_request(*self->state_, view(request.method_string()), view(request.target()),
                                          request.body());
            std::string allow;
            if (answer.status == 405) allow = std::string(route_method(path).value_or(""));
            asio::post(self->stream_.get_executor(),
                       [self, answer = std::move(answer), version, keep_alive, allow = std::move(allow)]() mutable {
                           self->send(std::move(answer), version, keep_alive, allow);
                       });
        });
    }

    void send(Answer answer, unsigned version, bool keep_alive, std::string_view allow) {
        response_.emplace(static_cast<http::status>(answer.status), version);
        if (!answer.content_type.empty()) response_->set(http::field::content_type, beast_view(answer.content_type));
        if (!allow.empty()) response_->set(http::field::allow, beast_view(allow));
        response_->body() = std::move(answer.body);
        response_->keep_alive(keep_alive);
        response_->prepare_payload();
        http::async_write(stream_, *response_,
                          [self = shared_from_this(), keep_alive](beast::error_code error, std::size_t) {
                              if (error || !keep_alive) return self->close();
                              self->read();
                          });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    std::shared_ptr<BridgeState> state_;
    asio::thread_pool& workers_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::string_body>> response_;
};

class Acceptor {
public:
    Acceptor(asio::io_context& io, tcp::acceptor& acceptor, std::shared_ptr<BridgeState> state,
             asio::thread_pool& workers)
        : io_(io), acceptor_(acceptor), state_(std::move(state)), workers_(workers) {}

    void accept() {
        acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
            if (error == asio::error::operation_aborted) return;
            if (error && !passing_accept_error(error)) {
                failure_ = to_std(error);
                io_.stop();
                return;
            }
            if (!error) std::make_shared<Connection>(std::move(socket), state_, workers_)->read();
            accept();
        });
    }

    std::error_code failure() const { return failure_; }

private:
    asio::io_context& io_;
    tcp::acceptor& acceptor_;
    std::shared_ptr<BridgeState> state_;
    asio::thread_pool& workers_;
    std::error_code failure_;
};

}  // namespace

std::expected<BridgeListener, std::error_code> bind_bridge_listener(std::uint16_t port) {
    auto parts = std::make_unique<BridgeListener::Parts>();
    tcp::acceptor& acceptor = parts->acceptor;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    beast::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) return std::unexpected(to_std(error));
    const std::uint16_t bound = acceptor.local_endpoint(error).port();
    if (error) return std::unexpected(to_std(error));
    return BridgeListener(std::move(parts), bound);
}

std::error_code serve_bridge(std::stop_token stop, BridgeListener listener, std::shared_ptr<EngineLink> engine,
                             std::string api_key, std::shared_ptr<BridgeShared> shared) {
    asio::io_context& io = listener.parts_->io;
    auto state = std::make_shared<BridgeState>(std::move(engine), std::move(api_key), std::move(shared));
    // Declared after the listener's io_context is reached and destroyed before
    // it: pending work holds connections whose sockets belong to that context.
    asio::thread_pool workers(kWorkerThreads);
    Acceptor acceptor(io, listener.parts_->acceptor, state, workers);
    acceptor.accept();
    {
        const std::stop_callback on_stop(stop, [&io] { io.stop(); });
        io.run();
    }
    workers.join();
    if (stop.stop_requested()) return {};
    return acceptor.failure();
}

}  // namespace vostrel::bridge
