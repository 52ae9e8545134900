// The route table, the health route, the outdated-EA routes and the
// refusal record they write.

#include <gtest/gtest.h>

#include "engine/bridge/outdated_text.hpp"
#include "engine/bridge/query_string.hpp"
#include "engine/bridge/refusal.hpp"
#include "engine/bridge/router.hpp"
#include "engine/bridge/tests/bridge_fakes.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::int64_t kStart = 1'700'000'000'000;
constexpr std::string_view kOutdatedWarning =
    "an Corvale older than v3 is running in MetaTrader: the app no longer answers it. Update it under Settings → "
    "Connect MetaTrader, then attach it to the chart again";

class BridgeRoutesTest : public ::testing::Test {
protected:
    Answer request(std::string_view method, std::string_view target, std::string_view body = {}) {
        return route_request(state_, method, target, body);
    }
    std::size_t outdated_warnings() {
        std::size_t n = 0;
        for (const auto& record : logs_.capture->snapshot()) n += record.message == kOutdatedWarning;
        return n;
    }

    testing::ScopedLogCapture logs_;
    std::shared_ptr<testing::FakeEngine> engine_ = std::make_shared<testing::FakeEngine>();
    std::shared_ptr<time::ManualWallClock> clock_ = std::make_shared<time::ManualWallClock>(kStart);
    BridgeState state_{engine_, "00112233445566778899aabbccddeeff", std::make_shared<BridgeShared>(clock_)};
};

TEST_F(BridgeRoutesTest, UnlistedPathsAre404AndOtherMethods405) {
    const std::vector<std::tuple<std::string_view, std::string_view, unsigned>> rows = {
        {"GET", "/", 404},           {"GET", "/healthz", 404},   {"GET", "/Health", 404},
        {"GET", "/health/", 404},    {"POST", "/health", 405},   {"POST", "/next", 405},
        {"GET", "/ack", 405},        {"GET", "/open", 405},      {"GET", "/x", 405},
        {"POST", "/hello", 405},     {"HEAD", "/health", 405},   {"DELETE", "/x", 405},
    };
    for (const auto& [method, target, status] : rows) {
        EXPECT_EQ(request(method, target), Answer::empty(status)) << method << " " << target;
    }
    EXPECT_TRUE(engine_->refusals.empty());
}

TEST_F(BridgeRoutesTest, HealthAnswersOkWhateverTheQuery) {
    EXPECT_EQ(request("GET", "/health"), Answer::text(200, "ok"));
    EXPECT_EQ(request("GET", "/health?probe=1"), Answer::text(200, "ok"));
}

TEST_F(BridgeRoutesTest, AckAnswersTheUpdateTextAndRecordsNothing) {
    EXPECT_EQ(request("POST", "/ack", "REQ_ID=1|OK"), Answer::text(426, kUpdateText));
    EXPECT_EQ(request("POST", "/ack"), Answer::text(426, kUpdateText));
    EXPECT_TRUE(engine_->refusals.empty());
    EXPECT_TRUE(logs_.capture->snapshot().empty());
}

TEST_F(BridgeRoutesTest, NextRecordsTheOutdatedEaAndAnswersTheUpdateText) {
    const std::vector<std::pair<std::string_view, EaRefusal>> rows = {
        {"/next", {"", "", "MT4", false, true}},
        {"/next?account=12-34 56&chart=EURUSD,H1&platform=mT5", {"123456", "EURUSDH1", "MT5", false, true}},
        {"/next?platform=MT5%20", {"", "", "MT4", false, true}},
        {"/next?platform=MT55", {"", "", "MT4", false, true}},
        {"/next?account=123456789012345678901234567890", {"123456789012345678901234", "", "MT4", false, true}},
    };
    for (const auto& [target, refusal] : rows) {
        EXPECT_EQ(request("GET", target), Answer::text(426, kUpdateText)) << target;
        EXPECT_EQ(engine_->refusals.back(), refusal) << target;
    }
}

TEST_F(BridgeRoutesTest, UnreadableQueriesAre400BeforeAnyHandlerRuns) {
    EXPECT_EQ(request("GET", "/next?chart=a&chart=b"),
              Answer::text(400, "Failed to deserialize query string: duplicate field `chart`"));
    EXPECT_EQ(request("GET", "/hello?proof=a&proof=b"),
              Answer::text(400, "Failed to deserialize query string: duplicate field `proof`"));
    EXPECT_TRUE(engine_->refusals.empty());
    EXPECT_TRUE(logs_.capture->snapshot().empty());
}

TEST_F(BridgeRoutesTest, TheOutdatedWarningMarksTheFirstNextAfterFiveQuietMinutes) {
    request("GET", "/next");
    EXPECT_EQ(outdated_warnings(), 1u);  // first since start
    clock_->advance(std::chrono::seconds(1));
    request("GET", "/next");
    EXPECT_EQ(outdated_warnings(), 1u);
    clock_->advance(std::chrono::milliseconds(300'000));  // exactly five minutes: still quiet
    request("GET", "/next");
    EXPECT_EQ(outdated_warnings(), 1u);
    clock_->advance(std::chrono::milliseconds(300'001));
    request("GET", "/next");
    EXPECT_EQ(outdated_warnings(), 2u);
    EXPECT_EQ(engine_->refusals.size(), 4u);
}

TEST(BridgeRefusal, KeepsOnlyWhatMayBeShown) {
    EXPECT_EQ(make_refusal("  12a3 ", "EUR/USD;H1 ü#x", "MT5", true, false),
              (EaRefusal{"123", "EURUSDH1#x", "MT5", true, false}));
    EXPECT_EQ(make_refusal(std::nullopt, std::nullopt, std::nullopt, false, true), (EaRefusal{"", "", "MT4", false, true}));
    EXPECT_EQ(make_refusal(std::nullopt, std::string(30, 'c'), "Mt5", false, false).chart, std::string(24, 'c'));
    for (const std::string_view platform : {"mt5", "MT5", "Mt5", "mT5"}) EXPECT_EQ(platform_text(platform), "MT5");
    for (const std::string_view platform : {"MT4", "MT5 ", " MT5", "MTS", "MT", "", "ＭＴ5"}) {
        EXPECT_EQ(platform_text(platform), "MT4") << platform;
    }
}

TEST(BridgeQueryDecoding, FormEncodingRules) {
    const std::vector<std::pair<std::string_view, std::string_view>> rows = {
        {"a+b", "a b"}, {"a%20b", "a b"}, {"%41%62", "Ab"}, {"100%", "100%"}, {"%zz", "%zz"},
        {"%C3%A9", "\xC3\xA9"}, {"%FF", "\xEF\xBF\xBD"},
    };
    for (const auto& [encoded, decoded] : rows) EXPECT_EQ(form_decode(encoded), decoded) << encoded;

    static constexpr std::array<std::string_view, 2> names{"a", "b"};
    const auto params = decode_query("&a&&b=1=2&c=3&c=4", names);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->get("a"), "");
    EXPECT_EQ(params->get("b"), "1=2");
    EXPECT_FALSE(params->get("c"));
    EXPECT_FALSE(decode_query("a=1&%61=2", names));  // the same name, encoded differently
}

}  // namespace
}  // namespace vostrel::bridge
