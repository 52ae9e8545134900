#include "app/page_server.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <fmt/format.h>

#include "app/csp.hpp"
#include "app/page_server_context.hpp"
#include "app/page_server_http.hpp"
#include "app/page_server_messages.hpp"
#include "app/page_server_runtime_file.hpp"
#include "core/log.hpp"

namespace vostrel::app {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr std::string_view kLogTarget = "page_server";
// How long stop() lets windows finish their closing handshakes.
constexpr auto kStopGrace = std::chrono::seconds(1);
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

}  // namespace

struct PageServer::Impl {
    explicit Impl(const AssetTableData& assets)
        : context(std::make_shared<pages::ServerContext>(assets)) {}

    void accept();
    void run_io();
    void stop();

    net::io_context io;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work{io.get_executor()};
    tcp::acceptor acceptor{io};
    net::steady_timer accept_retry{io};
    std::shared_ptr<pages::ServerContext> context;
    std::filesystem::path data_dir;

    std::mutex run_mutex;
    std::condition_variable run_done;
    std::size_t running = 0;
    std::vector<std::thread> threads;
    bool stopped = false;
};

void PageServer::Impl::accept() {
    acceptor.async_accept(net::make_strand(io), [this](boost::system::error_code error,
                                                       tcp::socket socket) {
        if (error == net::error::operation_aborted || !acceptor.is_open()) return;
        if (error) {
            // Out of descriptors and the like: try again shortly rather than spin.
            log::warn(kLogTarget, "could not accept a connection: {}", error.message());
            accept_retry.expires_after(kAcceptRetryDelay);
            accept_retry.async_wait([this](boost::system::error_code waited) {
                if (!waited && acceptor.is_open()) accept();
            });
            return;
        }
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);  // small messages go out at once
        auto session = std::make_shared<pages::HttpSession>(std::move(socket), context);
        if (const auto id = context->sessions.add(session)) session->start(*id);
        accept();
    });
}

void PageServer::Impl::run_io() {
    for (;;) {
        try {
            io.run();
            break;
        } catch (const std::exception& e) {
            log::error(kLogTarget, "a page server handler failed: {}", e.what());
        }
    }
    const std::lock_guard lock(run_mutex);
    --running;
    run_done.notify_all();
}

void PageServer::Impl::stop() {
    if (stopped) return;
    stopped = true;
    context->liveness->end();  // from here on no other thread posts into `io`
    net::post(io, [this] {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        accept_retry.cancel();
    });
    auto sessions = context->sessions.close();
    for (const auto& session : sessions) session->shutdown();
    work.reset();
    {
        std::unique_lock lock(run_mutex);
        if (!run_done.wait_for(lock, kStopGrace, [this] { return running == 0; })) io.stop();
    }
    for (auto& thread : threads) thread.join();
    threads.clear();
    // Whoever did not finish closing in time is cut off; running the aborted
    // handlers here lets every session go while `io` still exists.
    for (const auto& session : sessions) session->abort();
    io.restart();
    try {
        io.poll();
    } catch (const std::exception& e) {
        log::error(kLogTarget, "a page server handler failed while stopping: {}", e.what());
    }
    sessions.clear();
    if (auto removed = remove_runtime_file(data_dir); !removed) {
        log::warn(kLogTarget, "could not remove {}: {}", runtime_file_path(data_dir).string(),
                  removed.error().message);
    }
    log::info(kLogTarget, "page server stopped");
}

Result<std::unique_ptr<PageServer>> PageServer::start(PageServerOptions options) {
    if (!options.on_command) return fail("The page server was started without a command handler.");
    auto impl = std::make_unique<Impl>(options.assets);
    impl->data_dir = options.data_dir;

    const tcp::endpoint endpoint(net::ip::address_v4::loopback(), options.port);
    boost::system::error_code error;
    impl->acceptor.open(endpoint.protocol(), error);
    // Lets a restart bind at once over connections still in TIME_WAIT; unlike
    // SO_REUSEPORT it never lets two servers share the port.
    if (!error) impl->acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) impl->acceptor.bind(endpoint, error);
    if (!error) impl->acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error == net::error::address_in_use) {
        return fail("PAGE_PORT_IN_USE",
                    fmt::format("Port {} on 127.0.0.1 is already in use by another program, so "
                                "Vostrel's pages cannot be served; close that program or start "
                                "Vostrel with --page-port and a free port.",
                                options.port));
    }
    if (error) {
        return fail(fmt::format("The page server could not listen on 127.0.0.1:{}: {}.",
                                options.port, error.message()));
    }

    auto& context = *impl->context;
    context.port = impl->acceptor.local_endpoint().port();
    context.version = std::move(options.version);
    context.content_security_policy = content_security_policy(
        fmt::format("http://127.0.0.1:{}/ipc/", context.port), context.assets.script_hash_sources());
    context.on_command = std::move(options.on_command);
    context.on_page_event = std::move(options.on_page_event);
    context.on_shell_operation = std::move(options.on_shell_operation);
    context.on_window_opened = std::move(options.on_window_opened);
    context.on_window_closed = std::move(options.on_window_closed);

    const auto runtime_for = [port = context.port, data_dir = impl->data_dir](const LaunchCodes& codes) {
        return PageServerRuntime{static_cast<std::int64_t>(::getpid()), port,
                                 main_window_url(port, codes.main),
                                 companion_window_url(port, codes.companion), codes.main,
                                 codes.companion};
    };
    if (auto written = write_runtime_file(impl->data_dir, runtime_for(context.keys.codes())); !written) {
        return fail(fmt::format("The page server could not write {}: {}",
                                runtime_file_path(impl->data_dir).string(), written.error().message));
    }
    context.keys.on_codes_changed([runtime_for, data_dir = impl->data_dir](const LaunchCodes& codes) {
        if (auto written = write_runtime_file(data_dir, runtime_for(codes)); !written) {
            log::warn(kLogTarget, "could not rewrite {}: {}", runtime_file_path(data_dir).string(),
                      written.error().message);
        }
    });

    impl->accept();
    const std::size_t thread_count = std::max<std::size_t>(1, options.io_threads);
    impl->running = thread_count;
    for (std::size_t i = 0; i < thread_count; ++i) {
        impl->threads.emplace_back([raw = impl.get()] { raw->run_io(); });
    }
    log::info(kLogTarget, "page server listening on 127.0.0.1:{}", context.port);
    return std::unique_ptr<PageServer>(new PageServer(std::move(impl)));
}

PageServer::PageServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PageServer::~PageServer() { stop(); }

void PageServer::stop() { impl_->stop(); }

std::uint16_t PageServer::port() const { return impl_->context->port; }

std::string PageServer::main_url() const {
    return main_window_url(port(), impl_->context->keys.codes().main);
}

std::string PageServer::companion_url() const {
    return companion_window_url(port(), impl_->context->keys.codes().companion);
}

namespace {

void deliver(pages::ServerContext& context, const std::optional<std::string>& label,
             std::string_view event, const nlohmann::json& payload) {
    const auto message = std::make_shared<const std::string>(pages::event_message(event, payload));
    context.liveness->run_if_alive([&] {
        for (const auto& session : context.sessions.snapshot()) session->deliver_event(label, message);
    });
}

}  // namespace

void PageServer::emit(std::string_view event, const nlohmann::json& payload) {
    deliver(*impl_->context, std::nullopt, event, payload);
}

void PageServer::emit_to(std::string_view label, std::string_view event,
                         const nlohmann::json& payload) {
    deliver(*impl_->context, std::string(label), event, payload);
}

}  // namespace vostrel::app
