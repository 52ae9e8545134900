#include "agents/net/http_client.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agents/net/tests/loopback_http_server.hpp"

namespace vostrel::net {
namespace {

using testing::LoopbackHttpServer;
using testing::ReceivedRequest;
using testing::Reply;
using testing::reply;

constexpr std::size_t body_cap = 100;

Reply route(const ReceivedRequest& request) {
    const std::string& t = request.target;
    const auto number_after = [&](std::string_view prefix) {
        return static_cast<std::size_t>(std::stoul(t.substr(prefix.size())));
    };
    if (t == "/echo") {
        return reply(200,
                     request.method + "|" + request.header("Authorization") + "|" +
                         request.header("X-Token") + "|" + request.body,
                     {"X-Served-By: loopback"});
    }
    if (t.starts_with("/chain/")) {
        const std::size_t left = number_after("/chain/");
        if (left == 0) return reply(200, "end");
        return reply(302, "", {"Location: /chain/" + std::to_string(left - 1)});
    }
    if (t.starts_with("/size/")) return reply(200, std::string(number_after("/size/"), 'x'));
    if (t.starts_with("/undeclared/")) {
        return Reply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" +
                     std::string(number_after("/undeclared/"), 'x')};
    }
    if (t.starts_with("/declares/")) {
        // Promises a large body and sends none: only a client that refuses
        // before reading ends this without running into its time limit.
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + t.substr(10) + "\r\n\r\n", true};
    }
    if (t == "/hang") return Reply{"", true};
    if (t.starts_with("/redirect?to=")) return reply(307, "", {"Location: " + t.substr(13)});
    if (t.starts_with("/see-other")) return reply(303, "", {"Location: /echo"});
    return reply(404, "no such page");
}

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<LoopbackHttpServer>(route);
        unlisted_ = std::make_unique<LoopbackHttpServer>(route);
        const std::string port = std::to_string(server_->port());
        ::setenv("VOSTREL_OUTBOUND_ALLOW", ("127.0.0.1:" + port + " localhost:" + port).c_str(), 1);
    }
    static void TearDownTestSuite() {
        server_.reset();
        unlisted_.reset();
    }

    static std::string url(std::string_view path) { return server_->base() + std::string(path); }
    static std::string localhost_url(std::string_view path) {
        return "http://localhost:" + std::to_string(server_->port()) + std::string(path);
    }

    static HttpClient client(std::chrono::milliseconds total = std::chrono::seconds(20)) {
        HttpOptions options;
        options.total_timeout = total;
        options.max_body_bytes = body_cap;
        options.user_agent = "vostrel-test";
        return HttpClient(options);
    }

    static inline std::unique_ptr<LoopbackHttpServer> server_;
    static inline std::unique_ptr<LoopbackHttpServer> unlisted_;
};

TEST_F(HttpClientTest, SendsMethodHeadersAndBody) {
    for (const std::string& address : {url("/echo"), localhost_url("/echo")}) {
        const auto answer = client().send(
            {"PUT", address, {{"X-Token", "t1"}, {"Content-Type", "text/plain"}}, "payload"});
        ASSERT_TRUE(answer.has_value()) << address << ": " << answer.error().message;
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, "PUT|none|t1|payload");
        EXPECT_EQ(answer->header("x-served-by"), "loopback");
    }
}

TEST_F(HttpClientTest, RefusesMalformedRequests) {
    const std::vector<HttpRequest> requests = {
        {"GET /x HTTP/1.1\r\nHost: a\r\n\r\nGET", url("/echo"), {}, ""},
        {"GET", url("/echo"), {{"X-Token", "a\r\nInjected: yes"}}, ""},
        {"GET", url("/echo"), {{"Bad Name", "a"}}, ""},
    };
    for (const HttpRequest& request : requests) {
        const auto answer = client().send(request);
        ASSERT_FALSE(answer.has_value());
        EXPECT_TRUE(answer.error().message.ends_with("is not valid")) << answer.error().message;
    }
}

TEST_F(HttpClientTest, FollowsAtMostFourRedirects) {
    const auto four = client().send({"GET", url("/chain/4"), {}, ""});
    ASSERT_TRUE(four.has_value()) << four.error().message;
    EXPECT_EQ(four->status, 200);
    EXPECT_EQ(four->body, "end");
    EXPECT_EQ(four->url, url("/chain/0"));

    const auto five = client().send({"GET", url("/chain/5"), {}, ""});
    ASSERT_TRUE(five.has_value()) << five.error().message;
    EXPECT_EQ(five->status, 302);
    EXPECT_EQ(five->header("Location"), "/chain/0");
}

TEST_F(HttpClientTest, RefusesARedirectToABlockedAddressAtTheHop) {
    const std::string refused_private =
        "redirect refused: the address points at this computer or a private network";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"http://169.254.169.254/latest/meta-data/", refused_private},
        {unlisted_->base() + "/echo", refused_private},
        {"http://0x7f.1:" + std::to_string(unlisted_->port()) + "/", refused_private},
        {"http://localhost:" + std::to_string(unlisted_->port()) + "/",
         "redirect refused: the address points at this computer or a local network name"},
        {"file:///etc/passwd", "redirect refused: the address must start with http:// or https://"},
    };
    for (const auto& [target, message] : rows) {
        const auto answer = client().send({"GET", url("/redirect?to=" + target), {}, ""});
        ASSERT_FALSE(answer.has_value()) << target;
        EXPECT_EQ(answer.error().message, message);
    }
}

TEST_F(HttpClientTest, RedirectsChangeMethodAndDropCredentialsAcrossOrigins) {
    struct Row {
        std::string start;
        std::string body_seen;
    };
    const std::vector<Row> rows = {
        {url("/see-other"), "GET|Bearer k|t1|"},
        {url("/redirect?to=/echo"), "POST|Bearer k|t1|payload"},
        {url("/redirect?to=" + localhost_url("/echo")), "POST|none|t1|payload"},
    };
    for (const Row& row : rows) {
        const auto answer = client().send(
            {"POST", row.start, {{"Authorization", "Bearer k"}, {"X-Token", "t1"}}, "payload"});
        ASSERT_TRUE(answer.has_value()) << row.start << ": " << answer.error().message;
        EXPECT_EQ(answer->body, row.body_seen) << row.start;
    }
}

TEST_F(HttpClientTest, CapsTheBody) {
    struct Row {
        std::string path;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {"/size/100", true},
        {"/size/101", false},
        {"/undeclared/100", true},
        {"/undeclared/101", false},
        {"/declares/5000", false},
    };
    for (const Row& row : rows) {
        const auto answer = client().send({"GET", url(row.path), {}, ""});
        if (row.accepted) {
            ASSERT_TRUE(answer.has_value()) << row.path << ": " << answer.error().message;
            EXPECT_EQ(answer->body.size(), body_cap);
        } else {
            ASSERT_FALSE(answer.has_value()) << row.path;
            EXPECT_EQ(answer.error().code, "TOO_LARGE") << row.path << ": " << answer.error().message;
            EXPECT_EQ(answer.error().message,
                      "the answer from 127.0.0.1 is larger than the limit of 100 bytes");
        }
    }
}

TEST_F(HttpClientTest, GivesUpAtTheTimeLimit) {
    const auto answer = client(std::chrono::milliseconds(300)).send({"GET", url("/hang"), {}, ""});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().code, "TIMEOUT");
    EXPECT_EQ(answer.error().message, "127.0.0.1 did not answer in time");
}

TEST_F(HttpClientTest, StopsWhenCancelled) {
    std::stop_source stop;
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    const auto answer = client().send({"GET", url("/hang"), {}, ""}, stop.get_token());
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().code, "CANCELLED");

    const auto before = client().send({"GET", url("/echo"), {}, ""}, stop.get_token());
    ASSERT_FALSE(before.has_value());
    EXPECT_EQ(before.error().code, "CANCELLED");
}

TEST_F(HttpClientTest, RefusesLoopbackThatIsNotListed) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {unlisted_->base() + "/echo", "the address points at this computer or a private network"},
        {"http://[::ffff:127.0.0.1]:" + std::to_string(unlisted_->port()) + "/echo",
         "the address points at this computer or a private network"},
        {"http://localhost:" + std::to_string(unlisted_->port()) + "/echo",
         "the address points at this computer or a local network name"},
    };
    for (const auto& [address, message] : rows) {
        const auto answer = client().send({"GET", address, {}, ""});
        ASSERT_FALSE(answer.has_value()) << address;
        EXPECT_EQ(answer.error().message, message);
    }
}

}  // namespace
}  // namespace vostrel::net
