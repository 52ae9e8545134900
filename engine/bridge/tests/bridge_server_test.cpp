// The bridge server over real loopback sockets.

#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/bridge/greeting.hpp"
#include "engine/bridge/http_server.hpp"
#include "engine/bridge/outdated_text.hpp"
#include "engine/bridge/router.hpp"
#include "engine/bridge/tests/bridge_fakes.hpp"
#include "engine/bridge/tests/bridge_test_client.hpp"

namespace vostrel::bridge {
namespace {

using testing::call;
using testing::EaSide;
using testing::TestClient;

constexpr std::string_view kKey = "00112233445566778899aabbccddeeff";

class BridgeServerTest : public ::testing::Test {
protected:
    void SetUp() override { start(0); }
    void TearDown() override { stop(); }

    void start(std::uint16_t wanted) {
        auto listener = bind_bridge_listener(wanted);
        ASSERT_TRUE(listener) << listener.error().message();
        port_ = listener->port();
        server_ = std::jthread([this, listener = std::move(*listener)](std::stop_token stop) mutable {
            ended_ = serve_bridge(stop, std::move(listener), engine_, std::string(kKey), shared_);
        });
    }
    void stop() {
        if (!server_.joinable()) return;
        server_.request_stop();
        server_.join();
    }

    testing::ScopedLogCapture logs_;
    std::shared_ptr<testing::FakeEngine> engine_ = std::make_shared<testing::FakeEngine>();
    std::shared_ptr<BridgeShared> shared_ = std::make_shared<BridgeShared>(std::make_shared<time::SystemWallClock>());
    std::uint16_t port_ = 0;
    std::error_code ended_ = std::make_error_code(std::errc::io_error);
    std::jthread server_;
};

TEST_F(BridgeServerTest, AnExpertAdvisorGreetsOpensPollsAndReplies) {
    const std::string proof = hello_proof(kKey, "12345678", "Broker Demo", "MT5");
    const auto hello = call(port_, "GET", "/hello?login=12345678&server=Broker+Demo&platform=MT5&proof=" + proof);
    EXPECT_EQ(hello.status, 200u);
    EXPECT_EQ(hello.content_type, "application/octet-stream");

    const EaSide ea;
    TestClient client(port_);  // one kept-alive connection for the session
    const auto opened = client.call("POST", "/open", ea.opening_body(std::string(kKey) + "\n12345678\nMT5\n3.05\nEURUSD,H1"));
    ASSERT_EQ(opened.status, 200u);
    EXPECT_EQ(testing::as_text(ea.open_answer(opened.body)->plaintext), "ok");

    engine_->push_command("@1712345678000001|ACCOUNT");
    const auto poll = client.call("POST", "/x", ea.frame(1, "N"));
    ASSERT_EQ(poll.status, 200u);
    EXPECT_EQ(testing::as_text(ea.open_answer(poll.body)->plaintext), "@1712345678000001|ACCOUNT");

    const auto reply = client.call("POST", "/x", ea.frame(2, "AREQ_ID=1712345678000001|OK"));
    EXPECT_EQ(testing::as_text(ea.open_answer(reply.body)->plaintext), "ok");
    EXPECT_EQ(client.call("POST", "/x", ea.frame(2, "N")).status, 409u);

    stop();
    EXPECT_FALSE(ended_);  // a requested stop is a plain end
    EXPECT_EQ(engine_->replies, std::vector<std::string>{"REQ_ID=1712345678000001|OK"});
    ASSERT_EQ(engine_->polls.size(), 1u);
    EXPECT_EQ(engine_->polls[0].login, "12345678");
}

TEST_F(BridgeServerTest, RoutesAnswerWithTheirStatusesAndTypes) {
    const auto health = call(port_, "GET", "/health");
    EXPECT_EQ(health.status, 200u);
    EXPECT_EQ(health.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(health.body, "ok");

    const auto missing = call(port_, "GET", "/");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.body, "");

    const auto wrong_method = call(port_, "POST", "/health", "x");
    EXPECT_EQ(wrong_method.status, 405u);
    EXPECT_EQ(wrong_method.allow, "GET");

    const auto outdated = call(port_, "GET", "/next?account=42");
    EXPECT_EQ(outdated.status, 426u);
    EXPECT_EQ(outdated.body, kUpdateText);

    const auto twice = call(port_, "GET", "/next?account=1&account=2");
    EXPECT_EQ(twice.status, 400u);
    EXPECT_EQ(twice.body, "Failed to deserialize query string: duplicate field `account`");
}

TEST_F(BridgeServerTest, HealthAnswersAnHttp10Probe) {
    TestClient client(port_);
    const std::string answer = client.raw("GET /health HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.")) << answer;
    EXPECT_NE(answer.find(" 200 "), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\nok")) << answer;
}

TEST_F(BridgeServerTest, BodiesAboveTwoMebibytesAreRefusedBeforeTheHandler) {
    const std::string at_limit(kMaxBodyBytes, 'x');
    EXPECT_EQ(call(port_, "POST", "/x", at_limit).status, 401u);  // reached the handler: unknown session
    TestClient client(port_);
    const std::string over = "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                             std::to_string(kMaxBodyBytes + 1) + "\r\n\r\n";
    EXPECT_NE(client.raw(over).find(" 413 "), std::string::npos);
}

TEST_F(BridgeServerTest, SessionsEndWithTheServer) {
    const EaSide ea;
    ASSERT_EQ(call(port_, "POST", "/open", ea.opening_body(std::string(kKey) + "\n1\nMT4\n3.05\nc")).status, 200u);
    EXPECT_EQ(call(port_, "POST", "/x", ea.frame(1, "N")).status, 200u);

    const std::uint16_t same_port = port_;
    stop();
    start(same_port);  // rebinding at once works: SO_REUSEADDR
    EXPECT_EQ(port_, same_port);
    EXPECT_EQ(call(port_, "POST", "/x", ea.frame(2, "N")).status, 401u);
}

TEST(BridgeListenerTest, BindsLoopbackOnlyAndReportsAPortInUse) {
    auto first = bind_bridge_listener(0);
    ASSERT_TRUE(first);
    const auto second = bind_bridge_listener(first->port());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), std::errc::address_in_use);

    // Not reachable on another address of this machine.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::make_address_v4("127.0.0.2"), first->port()}, error);
    EXPECT_TRUE(error);
}

TEST(BridgeListenerTest, ALowPortWithoutPermissionIsPermissionDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root may bind any port";
    const auto listener = bind_bridge_listener(80);
    if (listener) GTEST_SKIP() << "this system lets unprivileged programs bind port 80";
    EXPECT_EQ(listener.error(), std::errc::permission_denied);
}

}  // namespace
}  // namespace vostrel::bridge
