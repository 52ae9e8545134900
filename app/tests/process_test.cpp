// The real program, started as a process with a temporary data folder: what
// a trader, a script or a second start sees from outside.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/tests/program_process.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;
using vostrel::testing::TempFolder;

// The next message that is not a log line: the log sink tells every window
// about new log entries whenever they come.
json receive_skipping_log_events(Window& window) {
    for (;;) {
        json message = window.receive();
        if (message.value("event", "") != "log-event") return message;
    }
}

class ProgramProcess : public ::testing::Test {
protected:
    fs::path marker() const { return data.path() / "crash" / "running.json"; }
    json runtime() const { return json::parse(read_text(runtime_file(data.path()))); }

    std::unique_ptr<Program> start() {
        auto program = start_serving(data.path());
        port = program->port();
        return program;
    }
    std::string secret_for(const std::string& code) { return page_client::secret_for(port, code); }
    http::response<http::string_body> ipc(std::string_view command, const std::string& secret) {
        return page_client::ipc(port, command, secret);
    }

    TempFolder data;
    std::uint16_t port = 0;
};

TEST_F(ProgramProcess, ServesWindowsOverHttpAndWebSocketThenQuitsCleanlyOnSigterm) {
    auto program = start();
    EXPECT_TRUE(eventually([&] { return program->output().find("main window: http://127.0.0.1:") != std::string::npos; }))
        << "the main address is printed";

    struct stat info{};
    ASSERT_EQ(::stat(runtime_file(data.path()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(data.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const json first = runtime();
    for (const char* key : {"pid", "port", "main_url", "companion_url", "main_code", "companion_code"}) {
        EXPECT_TRUE(first.contains(key)) << key;
    }
    EXPECT_EQ(first.at("port"), port);
    EXPECT_TRUE(fs::exists(marker()));

    const std::string main_secret = secret_for(first.at("main_code"));
    EXPECT_NE(runtime().at("main_code"), first.at("main_code")) << "a used code is replaced at once";

    // Over HTTP: a command nobody handles yet, and the companion kept to its own commands.
    auto not_found = ipc("strategy_open_positions", main_secret);
    EXPECT_EQ(not_found.result(), http::status::not_found);
    EXPECT_EQ(json::parse(not_found.body()), (json{{"error", "Command strategy_open_positions not found"}}));
    const std::string companion_secret = secret_for(first.at("companion_code"));
    auto refused = ipc("quit_app", companion_secret);
    EXPECT_EQ(refused.result(), http::status::forbidden);
    EXPECT_EQ(json::parse(refused.body()), (json{{"error", "quit_app is not available in this window"}}));
    EXPECT_EQ(ipc("quit_app", "00ff").result(), http::status::unauthorized);

    // Over the WebSocket.
    Window window(port, "http://127.0.0.1:" + std::to_string(port));
    window.send({{"secret", main_secret}});
    EXPECT_EQ(receive_skipping_log_events(window), (json{{"welcome", {{"label", "main"}, {"version", "0.5.76"}}}}));
    window.send({{"id", 7}, {"cmd", "strategy_open_positions"}, {"args", json::object()}});
    EXPECT_EQ(receive_skipping_log_events(window), (json{{"id", 7}, {"error", "Command strategy_open_positions not found"}}));

    // Shell operations: the window's grant first, then whether a page server can do it.
    const struct {
        json op;
        json args;
        json answer;
    } operations[] = {
        {"application.program_version", json::object(), {{"result", "0.5.76"}}},
        {"menus.new", json::object(), {{"error", "menus.new isn't available in a browser window."}}},
        {"opener.open_url", {{"url", "file:///etc/passwd"}}, nullptr},
        {"opener.open_url", {{"url", "https://example.com/"}},
         {{"error", "There is no desktop to open https://example.com/ on: open it in your browser."}}},
        {"nonsense", json::object(), nullptr},
    };
    int id = 100;
    for (const auto& row : operations) {
        window.send({{"id", ++id}, {"op", row.op}, {"args", row.args}});
        const json answer = receive_skipping_log_events(window);
        EXPECT_EQ(answer.at("id"), id);
        if (row.answer.is_null()) {
            EXPECT_TRUE(answer.contains("error")) << row.op << ": " << answer;
        } else {
            json expected = row.answer;
            expected["id"] = id;
            EXPECT_EQ(answer, expected) << row.op;
        }
    }
    // A page event the table allows goes to every window; one it doesn't is dropped.
    window.send({{"emit", "not-an-allowed-event"}, {"payload", 1}});
    window.send({{"emit", "navigate"}, {"payload", {{"to", "journal"}}}});
    EXPECT_EQ(receive_skipping_log_events(window), (json{{"event", "navigate"}, {"payload", {{"to", "journal"}}}}));

    program->signal(SIGTERM);
    EXPECT_EQ(program->wait_for_exit(), 0) << program->output();
    EXPECT_FALSE(fs::exists(marker())) << "a clean quit removes the crash marker";
    EXPECT_FALSE(fs::exists(runtime_file(data.path())));
    EXPECT_NE(program->output().find("quitting: received SIGTERM"), std::string::npos) << program->output();
    EXPECT_EQ(program->output().find(main_secret), std::string::npos) << "the window secret is never printed";
}

TEST_F(ProgramProcess, TheQuitCommandEndsTheProgramLikeTheTraysQuit) {
    auto program = start();
    const std::string secret = secret_for(runtime().at("main_code"));
    const auto answer = ipc("quit_app", secret);
    EXPECT_EQ(answer.result(), http::status::ok);
    EXPECT_EQ(json::parse(answer.body()), json(nullptr));
    EXPECT_EQ(program->wait_for_exit(), 0) << program->output();
    EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(ProgramProcess, AKilledRunIsReportedByTheNextStart) {
    {
        auto program = start();
        program->signal(SIGKILL);
        EXPECT_EQ(program->wait_for_exit(), -SIGKILL);
    }
    ASSERT_TRUE(fs::exists(marker()));
    const json killed = json::parse(read_text(marker()));

    auto next = start();
    const fs::path report = data.path() / "crash" / "last-unexpected.json";
    ASSERT_TRUE(fs::exists(report));
    const json unexpected = json::parse(read_text(report));
    EXPECT_EQ(unexpected.at("version"), "0.5.76");
    EXPECT_EQ(unexpected.at("started_ms"), killed.at("started_ms"));
    EXPECT_TRUE(unexpected.at("panic").is_null());
    next->signal(SIGTERM);
    EXPECT_EQ(next->wait_for_exit(), 0);
}

TEST_F(ProgramProcess, ASecondStartAsksTheFirstToShowItsWindowAndTouchesNothing) {
    auto first = start();
    const auto addresses_printed = [&] {
        const std::string out = first->output();
        std::size_t count = 0;
        for (auto at = out.find("main window: "); at != std::string::npos; at = out.find("main window: ", at + 1)) {
            ++count;
        }
        return count;
    };
    ASSERT_TRUE(eventually([&] { return addresses_printed() == 1; }));
    const std::string marker_before = read_text(marker());

    Program second(data.path(), free_port());
    EXPECT_EQ(second.wait_for_exit(), 0) << second.output();
    EXPECT_NE(second.output().find("already running"), std::string::npos) << second.output();
    EXPECT_TRUE(eventually([&] { return addresses_printed() == 2; })) << first->output();
    EXPECT_EQ(read_text(marker()), marker_before) << "the second start leaves the crash marker alone";

    first->signal(SIGTERM);
    EXPECT_EQ(first->wait_for_exit(), 0);
}

TEST_F(ProgramProcess, APageServerThatCannotListenEndsTheStartWithStatus101) {
    net::io_context io;
    tcp::acceptor taken(io, tcp::endpoint(net::ip::address_v4::loopback(), 0));
    Program program(data.path(), taken.local_endpoint().port());
    EXPECT_EQ(program.wait_for_exit(), 101) << program.output();
    EXPECT_NE(program.output().find("Failed to setup app: "), std::string::npos) << program.output();
    EXPECT_TRUE(fs::exists(marker())) << "the marker stays so the next start reports this run";
}

}  // namespace
}  // namespace vostrel::app
