#include "app/page_server.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/asset_table.hpp"
#include "app/csp.hpp"
#include "app/tests/page_client.hpp"
#include "core/tests/source_tree.hpp"

namespace vostrel::app {
// Generated at build time from app/tests/fixtures/assets.
const AssetTableData& fixture_assets();
}  // namespace vostrel::app

namespace vostrel::app {
namespace {

using namespace page_client;

fs::path fixture_folder() { return vostrel::testing::source_tree_path("app/tests/fixtures/assets"); }
constexpr std::string_view kStaleSentence =
    "This window's key is no longer valid because Vostrel was restarted: reload the page.";

// Stands in for the dispatcher: records each call and answers it from a
// thread of its own, as the real executors do.
class FakeDispatcher {
public:
    void take(CommandCall call) {
        const std::lock_guard lock(mutex_);
        calls_.push_back({call.label, call.cmd, call.args});
        workers_.emplace_back([this, call = std::move(call)]() mutable { answer(std::move(call)); });
    }

    void release_slow() {
        {
            const std::lock_guard lock(mutex_);
            slow_released_ = true;
        }
        changed_.notify_all();
    }

    std::vector<json> calls() const {
        const std::lock_guard lock(mutex_);
        std::vector<json> out;
        for (const auto& call : calls_) out.push_back(call);
        return out;
    }

    void join() {
        release_slow();
        std::vector<std::jthread> workers;
        {
            const std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        workers.clear();
    }

private:
    void answer(CommandCall call) {
        if (call.cmd == "slow") {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return slow_released_; });
            lock.unlock();
            return call.respond(json("slow done"));
        }
        if (call.cmd == "echo") {
            return call.respond(json{{"label", call.label}, {"cmd", call.cmd}, {"args", call.args}});
        }
        if (call.cmd == "ordered") return call.respond(AnswerJson{{"zeta", 1}, {"alpha", {{"y", 2}, {"b", 3}}}});
        if (call.cmd == "broken") return call.respond(fail("BROKEN", "It broke."));
        if (call.cmd == "refused") return call.respond(fail("refused is not available in this window"));
        call.respond(fail("Command " + call.cmd + " not found"));
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool slow_released_ = false;
    std::vector<json> calls_;
    std::vector<std::jthread> workers_;
};

class PageServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vostrel-pages-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        data_dir_ = pattern;
        auto started = PageServer::start(options(0));
        ASSERT_TRUE(started) << started.error().message;
        server_ = std::move(*started);
        port_ = server_->port();
    }

    void TearDown() override {
        dispatcher_.join();
        server_.reset();
        fs::remove_all(data_dir_);
    }

    PageServerOptions options(std::uint16_t port) {
        PageServerOptions options;
        options.data_dir = data_dir_;
        options.port = port;
        options.version = "0.5.76";
        options.assets = fixture_assets();
        options.on_command = [this](CommandCall call) { dispatcher_.take(std::move(call)); };
        options.on_page_event = [this](const std::string& label, const std::string& name, json payload) {
            const std::lock_guard lock(events_mutex_);
            page_events_.push_back({label, name, payload});
        };
        return options;
    }

    json runtime_file() const { return json::parse(read_text(data_dir_ / "runtime" / "page-server.json")); }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

    http::response<http::string_body> launch(const std::string& code) {
        return http_call(port_, http::verb::post, "/launch", {{"Origin", origin()}},
                         json{{"code", code}}.dump());
    }

    std::string secret_for(const std::string& code_key) {
        const auto response = launch(runtime_file()[code_key].get<std::string>());
        EXPECT_EQ(response.result(), http::status::ok) << response.body();
        return json::parse(response.body())["secret"].get<std::string>();
    }

    std::vector<json> page_events() {
        const std::lock_guard lock(events_mutex_);
        return page_events_;
    }

    fs::path data_dir_;
    FakeDispatcher dispatcher_;
    std::unique_ptr<PageServer> server_;
    std::uint16_t port_ = 0;
    std::mutex events_mutex_;
    std::vector<json> page_events_;
};

TEST_F(PageServerTest, ServesAssetsWithIndexFallbackBrotliAndPolicyOnDocuments) {
    struct Row {
        std::string_view target;
        std::string_view accept_encoding;
        std::string_view file;
        bool brotli;
        std::string_view content_type;
    };
    const std::vector<Row> rows = {
        {"/?launch=abc", "gzip, deflate, br", "index.html", true, "text/html; charset=utf-8"},
        {"/companion?launch=abc", "", "index.html", false, "text/html; charset=utf-8"},
        {"/assets/app-T3stF1x0.js", "br", "assets/app-T3stF1x0.js", true, "text/javascript; charset=utf-8"},
        {"/assets/app-T3stF1x0.js", "br;q=0, gzip", "assets/app-T3stF1x0.js", false, "text/javascript; charset=utf-8"},
        {"/assets/app-T3stF1x0.css", "", "assets/app-T3stF1x0.css", false, "text/css; charset=utf-8"},
        {"/brand/card.png", "*", "brand/card.png", true, "image/png"},
        {"/guide", "", "guide/index.html", false, "text/html; charset=utf-8"},
    };
    const std::string policy = content_security_policy(
        "http://127.0.0.1:" + std::to_string(port_) + "/ipc/", AssetTable(fixture_assets()).script_hash_sources());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        const auto response = http_call(port_, http::verb::get, row.target,
                                        {{"Accept-Encoding", std::string(row.accept_encoding)}});
        ASSERT_EQ(response.result(), http::status::ok);
        const std::string expected = read_text(fixture_folder() / row.file);
        EXPECT_EQ(header(response, "Content-Type"), row.content_type);
        if (row.brotli) {
            EXPECT_EQ(header(response, "Content-Encoding"), "br");
            EXPECT_EQ(brotli_decompress(response.body()), expected);
        } else {
            EXPECT_EQ(header(response, "Content-Encoding"), "");
            EXPECT_EQ(response.body(), expected);
        }
        const bool document = std::string_view(row.file).ends_with(".html");
        EXPECT_EQ(header(response, "Content-Security-Policy"), document ? policy : "");
        if (document) {
            EXPECT_EQ(header(response, "Cache-Control"), "no-store");
        }
    }
}

TEST_F(PageServerTest, LaunchCodeWorksOnceAndTheRuntimeFileFollows) {
    const fs::path file = data_dir_ / "runtime" / "page-server.json";
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const json before = runtime_file();
    EXPECT_EQ(before["pid"], ::getpid());
    EXPECT_EQ(before["port"], port_);
    const std::string main_code = before["main_code"];
    EXPECT_EQ(before["main_url"], server_->main_url());
    EXPECT_EQ(before["main_url"], "http://127.0.0.1:" + std::to_string(port_) + "/?launch=" + main_code);
    EXPECT_EQ(before["companion_url"], server_->companion_url());

    const auto first = launch(main_code);
    ASSERT_EQ(first.result(), http::status::ok);
    const json grant = json::parse(first.body());
    EXPECT_EQ(grant["label"], "main");
    EXPECT_THAT(grant["secret"].get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{64}"));

    const auto again = launch(main_code);
    EXPECT_EQ(again.result(), http::status::forbidden);
    EXPECT_THAT(json::parse(again.body())["error"].get<std::string>(), ::testing::HasSubstr("already used"));

    const json after = runtime_file();
    EXPECT_NE(after["main_code"], main_code);
    EXPECT_EQ(after["companion_code"], before["companion_code"]);
    EXPECT_EQ(after["main_url"], server_->main_url());

    // The fresh code opens the same window; the companion has a key of its own.
    EXPECT_EQ(json::parse(launch(after["main_code"]).body())["secret"], grant["secret"]);
    const json companion = json::parse(launch(after["companion_code"]).body());
    EXPECT_EQ(companion["label"], "companion");
    EXPECT_NE(companion["secret"], grant["secret"]);

    EXPECT_EQ(launch("not-a-code").result(), http::status::forbidden);
    EXPECT_EQ(http_call(port_, http::verb::post, "/launch", {}, "{\"code\":").result(),
              http::status::bad_request);
}

TEST_F(PageServerTest, CommandsByPostAreCheckedBeforeTheyReachTheDispatcher) {
    const std::string main_secret = secret_for("main_code");
    const std::string companion_secret = secret_for("companion_code");
    const std::string bearer = "Bearer " + main_secret;
    struct Row {
        std::string_view name;
        std::string target;
        std::vector<Header> headers;
        std::string body;
        http::status status;
        std::string answer;  // the whole JSON body
        bool dispatched;
        http::verb method = http::verb::post;
    };
    const std::vector<Row> rows = {
        {"main window", "/ipc/echo", {{"Authorization", bearer}}, R"({"a":1})", http::status::ok,
         R"({"args":{"a":1},"cmd":"echo","label":"main"})", true},
        {"companion window", "/ipc/echo", {{"Authorization", "Bearer " + companion_secret}}, "{}",
         http::status::ok, R"({"args":{},"cmd":"echo","label":"companion"})", true},
        {"localhost host and origin", "/ipc/echo",
         {{"Authorization", bearer}, {"Host", "localhost:" + std::to_string(port_)},
          {"Origin", "http://localhost:" + std::to_string(port_)}},
         "{}", http::status::ok, R"({"args":{},"cmd":"echo","label":"main"})", true},
        {"no key", "/ipc/echo", {}, "{}", http::status::unauthorized,
         R"({"error":"This request carries no window key: send it as \"Authorization: Bearer <key>\"."})", false},
        {"key of an earlier run", "/ipc/echo", {{"Authorization", "Bearer " + std::string(64, 'a')}}, "{}",
         http::status::unauthorized, json{{"error", kStaleSentence}}.dump(), false},
        {"foreign host", "/ipc/echo", {{"Authorization", bearer}, {"Host", "vostrel.example:" + std::to_string(port_)}},
         "{}", http::status::forbidden,
         R"({"error":"This request was refused: its Host header does not name Vostrel's page server."})", false},
        {"no host", "/ipc/echo", {{"Authorization", bearer}, {"Host", std::nullopt}}, "{}",
         http::status::forbidden,
         R"({"error":"This request was refused: its Host header does not name Vostrel's page server."})", false},
        {"foreign origin", "/ipc/echo", {{"Authorization", bearer}, {"Origin", "http://evil.example"}}, "{}",
         http::status::forbidden,
         R"({"error":"This request was refused: it does not come from a page that Vostrel served."})", false},
        {"other port in origin", "/ipc/echo", {{"Authorization", bearer}, {"Origin", "http://127.0.0.1:1"}}, "{}",
         http::status::forbidden,
         R"({"error":"This request was refused: it does not come from a page that Vostrel served."})", false},
        {"not JSON", "/ipc/echo", {{"Authorization", bearer}}, "{\"a\":", http::status::bad_request,
         R"({"error":"The arguments are not valid JSON: EOF while parsing a value at line 1 column 5."})", false},
        {"not an object", "/ipc/echo", {{"Authorization", bearer}}, "[1]", http::status::bad_request,
         R"({"error":"The arguments must be a JSON object."})", false},
        {"a file of several MiB", "/ipc/echo", {{"Authorization", bearer}},
         "{\"a\":\"" + std::string(3 * 1024 * 1024, 'x') + "\"}", http::status::ok,
         R"({"args":{"a":")" + std::string(3 * 1024 * 1024, 'x') + R"("},"cmd":"echo","label":"main"})", true},
        {"answer keys in the handler's order", "/ipc/ordered", {{"Authorization", bearer}}, "{}", http::status::ok,
         R"({"zeta":1,"alpha":{"y":2,"b":3}})", true},
        {"unknown command", "/ipc/nothing", {{"Authorization", bearer}}, "{}", http::status::not_found,
         R"({"error":"Command nothing not found"})", true},
        {"refused by the allow-list", "/ipc/refused", {{"Authorization", bearer}}, "{}", http::status::forbidden,
         R"({"error":"refused is not available in this window"})", true},
        {"command failure with a reason code", "/ipc/broken", {{"Authorization", bearer}}, "{}",
         http::status::internal_server_error, R"({"error":"BROKEN: It broke."})", true},
        {"GET of a command", "/ipc/echo", {{"Authorization", bearer}}, "", http::status::method_not_allowed,
         R"({"error":"/ipc/echo does not take GET requests."})", false, http::verb::get},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto calls_before = dispatcher_.calls().size();
        const auto response = http_call(port_, row.method, row.target, row.headers, row.body);
        EXPECT_EQ(response.result(), row.status);
        EXPECT_EQ(response.body(), row.answer);
        EXPECT_EQ(dispatcher_.calls().size(), calls_before + (row.dispatched ? 1 : 0));
    }
}

TEST_F(PageServerTest, ABodyOverTheLimitIsRefusedFromItsDeclaredLength) {
    const std::string request = "POST /ipc/echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                "\r\nAuthorization: Bearer " + secret_for("main_code") +
                                "\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(160 * 1024 * 1024 + 1) + "\r\n\r\n";
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(kPatience);
    check(complete(io, [&](auto done) {
        stream.async_connect(tcp::endpoint{net::ip::address_v4::loopback(), port_}, done);
    }));
    check(complete(io, [&](auto done) { net::async_write(stream, net::buffer(request), done); }));
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    check(complete(io, [&](auto done) { http::async_read(stream, buffer, response, done); }));
    EXPECT_EQ(response.result(), http::status::payload_too_large);
    EXPECT_EQ(response.body(),
              R"({"error":"The request body is larger than the 160 MiB limit: import a shorter period or split )"
              R"(the file."})");
    EXPECT_TRUE(dispatcher_.calls().empty());
}

TEST_F(PageServerTest, WindowsTalkOverTheirWebSocket) {
    Window main(port_, origin());
    main.send({{"secret", secret_for("main_code")}});
    EXPECT_EQ(main.receive(), json::parse(R"({"welcome":{"label":"main","version":"0.5.76"}})"));
    Window companion(port_, "http://localhost:" + std::to_string(port_));
    companion.send({{"secret", secret_for("companion_code")}});
    EXPECT_EQ(companion.receive()["welcome"]["label"], "companion");

    // Answers come in the order the commands finish, matched by id.
    main.send({{"id", 1}, {"cmd", "slow"}, {"args", json::object()}});
    main.send({{"id", 2}, {"cmd", "echo"}, {"args", {{"x", "y"}}}});
    EXPECT_EQ(main.receive(), (json{{"id", 2}, {"result", {{"label", "main"}, {"cmd", "echo"}, {"args", {{"x", "y"}}}}}}));
    dispatcher_.release_slow();
    EXPECT_EQ(main.receive(), (json{{"id", 1}, {"result", "slow done"}}));
    main.send({{"id", 7}, {"cmd", "ordered"}});
    EXPECT_EQ(main.receive_text(), R"({"id":7,"result":{"zeta":1,"alpha":{"y":2,"b":3}}})");
    main.send({{"id", 3}, {"cmd", "broken"}});
    EXPECT_EQ(main.receive(), (json{{"id", 3}, {"error", "BROKEN: It broke."}}));
    main.send({{"id", 4}, {"cmd", "echo"}, {"args", "not an object"}});
    EXPECT_THAT(main.receive()["error"].get<std::string>(), ::testing::HasSubstr("\"args\" object"));

    // The companion's label comes from its key, whatever it sends.
    companion.send({{"id", 9}, {"cmd", "echo"}, {"args", {{"label", "main"}}}});
    EXPECT_EQ(companion.receive()["result"]["label"], "companion");

    server_->emit_to("companion", "companion-say", {{"text", "hi"}});
    server_->emit("trade-alert", {{"title", "t"}});
    EXPECT_EQ(companion.receive(), (json{{"event", "companion-say"}, {"payload", {{"text", "hi"}}}}));
    EXPECT_EQ(companion.receive(), (json{{"event", "trade-alert"}, {"payload", {{"title", "t"}}}}));
    EXPECT_EQ(main.receive(), (json{{"event", "trade-alert"}, {"payload", {{"title", "t"}}}}));

    // Page events: only the main window, only permitted names.
    main.send({{"emit", "navigate"}, {"payload", "lead-settings"}});
    main.send({{"emit", "quit-everything"}, {"payload", nullptr}});
    companion.send({{"emit", "navigate"}, {"payload", "settings:ai"}});
    main.send({{"id", 5}, {"cmd", "echo"}});  // answered after the events above were handled
    companion.send({{"id", 6}, {"cmd", "echo"}});
    EXPECT_EQ(main.receive()["id"], 5);
    EXPECT_EQ(companion.receive()["id"], 6);
    EXPECT_THAT(page_events(), ::testing::ElementsAre(json::array({"main", "navigate", "lead-settings"})));
}

TEST_F(PageServerTest, AKeyFromAnEarlierRunIsRefusedWithCloseCode4401) {
    Window window(port_, origin());
    window.send({{"secret", std::string(64, '0')}});
    EXPECT_EQ(window.receive(), (json{{"refused", kStaleSentence}}));
    const auto [error, code] = window.receive_close();
    EXPECT_EQ(error, websocket::error::closed);
    EXPECT_EQ(code, 4401);
    EXPECT_TRUE(dispatcher_.calls().empty());
}

TEST_F(PageServerTest, AWindowConnectionNeedsThePageServersOwnOrigin) {
    for (const auto& origin : std::vector<std::optional<std::string>>{std::nullopt, "http://evil.example"}) {
        SCOPED_TRACE(origin.value_or("no origin"));
        try {
            Window window(port_, origin);
            ADD_FAILURE() << "the handshake was accepted";
        } catch (const boost::system::system_error& e) {
            EXPECT_EQ(e.code(), websocket::error::upgrade_declined);
        }
    }
}

TEST_F(PageServerTest, StopClosesWindowsDropsLateAnswersAndRemovesTheRuntimeFile) {
    Window window(port_, origin());
    window.send({{"secret", secret_for("main_code")}});
    window.receive();
    window.send({{"id", 1}, {"cmd", "slow"}});
    while (dispatcher_.calls().size() < 1) std::this_thread::yield();
    // This one does not answer the closing handshake while the server stops.
    Window silent(port_, origin());

    {
        std::jthread stopping([this] { server_->stop(); });
        const auto [error, code] = window.receive_close();
        EXPECT_EQ(error, websocket::error::closed);
        EXPECT_EQ(code, static_cast<std::uint16_t>(websocket::close_code::going_away));
    }
    // Cut off rather than left open (its read would otherwise time out).
    EXPECT_NE(silent.receive_close().first, net::error::timed_out);
    EXPECT_NE(silent.receive_close().first, beast::error::timeout);
    EXPECT_FALSE(fs::exists(data_dir_ / "runtime" / "page-server.json"));
    dispatcher_.release_slow();  // its answer now goes nowhere
    dispatcher_.join();
    server_->emit("trade-alert", json::object());
}

TEST_F(PageServerTest, APortInUseIsNamedInTheError) {
    const auto second = PageServer::start(options(port_));
    ASSERT_FALSE(second);
    EXPECT_THAT(second.error().message, ::testing::HasSubstr("Port " + std::to_string(port_) + " "));
    EXPECT_EQ(second.error().code, "PAGE_PORT_IN_USE");
}

}  // namespace
}  // namespace vostrel::app
