// GET "/hello": validation, proofs, refusal records and the lockout.

#include <gtest/gtest.h>

#include "engine/bridge/greeting.hpp"
#include "engine/bridge/outdated_text.hpp"
#include "engine/bridge/refusal.hpp"
#include "engine/bridge/tests/bridge_fakes.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::string_view kKey = "00112233445566778899aabbccddeeff";
constexpr std::string_view kServer = "Broker-Demo";

class BridgeGreetingTest : public ::testing::Test {
protected:
    HelloQuery query(std::string login, std::string server, std::optional<std::string> platform,
                     std::optional<std::string> proof) {
        return HelloQuery{std::move(login), std::move(server), std::move(platform), std::move(proof), std::nullopt};
    }
    HelloQuery good(std::string_view login = "12345678", std::string_view platform = "MT5") {
        return query(std::string(login), std::string(kServer), std::string(platform),
                     hello_proof(kKey, login, kServer, platform_text(platform)));
    }
    std::uint32_t failures() { return state_.shared->lockout.record().failures; }

    testing::ScopedLogCapture logs_;
    std::shared_ptr<testing::FakeEngine> engine_ = std::make_shared<testing::FakeEngine>();
    std::shared_ptr<time::ManualWallClock> clock_ = std::make_shared<time::ManualWallClock>(1'700'000'000'000);
    BridgeState state_{engine_, std::string(kKey), std::make_shared<BridgeShared>(clock_)};
};

TEST_F(BridgeGreetingTest, TheRightProofIsAcceptedInAnyCaseAndWithSpaces) {
    const std::string proof = hello_proof(kKey, "12345678", kServer, "MT5");
    std::string upper = proof;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& given : {proof, upper, "  " + proof + "\t"}) {
        const Answer answer = handle_hello(state_, query("  12345678 ", std::string(kServer), "mT5", given));
        EXPECT_EQ(answer, Answer::bytes("ok")) << given;
    }
    EXPECT_TRUE(engine_->refusals.empty());
    EXPECT_EQ(failures(), 0u);
}

TEST_F(BridgeGreetingTest, PlatformOtherThanExactlyMt5IsProvenAsMt4) {
    for (const std::optional<std::string>& platform :
         {std::optional<std::string>("MT5 "), std::optional<std::string>("MT4"), std::optional<std::string>("xt5"),
          std::optional<std::string>()}) {
        const auto proof = hello_proof(kKey, "42", kServer, "MT4");
        EXPECT_EQ(handle_hello(state_, query("42", std::string(kServer), platform, proof)).status, 200u);
    }
    // A proof made over "MT5" does not fit a platform that reads as MT4.
    EXPECT_EQ(handle_hello(state_, query("42", std::string(kServer), "MT5 ", hello_proof(kKey, "42", kServer, "MT5")))
                  .status,
              401u);
}

TEST_F(BridgeGreetingTest, OutOfDateGreetingsAreToldToUpdateWithoutLookingAtTheProof) {
    const std::string eighty(80, 'x');
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"12a45", "Srv"}, {"", "Srv"}, {std::string(21, '1'), "Srv"}, {"123", ""},
        {"123", "   "},   {"123", "A\tB"}, {"123", eighty + "y"}, {"123", "S\xC2\x85rv"},  // U+0085 inside
    };
    for (const auto& [login, server] : rows) {
        const Answer answer = handle_hello(state_, query(login, server, "MT5", "wrong"));
        EXPECT_EQ(answer, Answer::text(426, kUpdateText)) << login << "|" << server;
    }
    EXPECT_EQ(failures(), 0u);
    ASSERT_EQ(engine_->refusals.size(), rows.size());
    EXPECT_EQ(engine_->refusals[0], (EaRefusal{"1245", "", "MT5", false, true}));

    // The limits themselves pass.
    EXPECT_EQ(handle_hello(state_, good(std::string(20, '9'))).status, 200u);
    const auto proof = hello_proof(kKey, "1", eighty, "MT4");
    EXPECT_EQ(handle_hello(state_, query("1", eighty, std::nullopt, proof)).status, 200u);
    std::string eighty_wide;
    for (int i = 0; i < 80; ++i) eighty_wide += "\xC3\xA9";  // 80 characters, 160 bytes
    EXPECT_EQ(handle_hello(state_, query("1", eighty_wide, std::nullopt, hello_proof(kKey, "1", eighty_wide, "MT4")))
                  .status,
              200u);
}

TEST_F(BridgeGreetingTest, AMissingProofAsksForAnUpdateAndCountsNothing) {
    const Answer answer = handle_hello(state_, query("777", "Srv", "mt5", std::nullopt));
    EXPECT_EQ(answer, Answer::text(409, "update Corvale (Settings > Connect MetaTrader)"));
    EXPECT_EQ(engine_->refusals, (std::vector<EaRefusal>{{"777", "", "MT5", false, true}}));
    EXPECT_EQ(failures(), 0u);
}

TEST_F(BridgeGreetingTest, AWrongOrEmptyProofIsRefusedCountedAndRecordedWithTheChart) {
    HelloQuery wrong = query("555", "Srv", "MT4", "deadbeef");
    wrong.chart = "EURUSD,H1 <b>";
    EXPECT_EQ(handle_hello(state_, wrong), Answer::empty(401));
    EXPECT_EQ(handle_hello(state_, query("555", "Srv", "MT4", "   ")), Answer::empty(401));
    EXPECT_EQ(engine_->refusals,
              (std::vector<EaRefusal>{{"555", "EURUSDH1b", "MT4", false, false}, {"555", "", "MT4", true, false}}));
    EXPECT_EQ(failures(), 2u);
}

TEST_F(BridgeGreetingTest, DuringTheLockoutTheRightProofPassesAndWrongOnesGet429) {
    for (int i = 0; i < 10; ++i) handle_hello(state_, query("555", "Srv", "MT4", "bad"));
    engine_->refusals.clear();
    EXPECT_EQ(handle_hello(state_, query("555", "Srv", "MT4", "bad")), Answer::empty(429));
    EXPECT_TRUE(engine_->refusals.empty());
    EXPECT_EQ(handle_hello(state_, good()).status, 200u);
}

TEST_F(BridgeGreetingTest, WithoutAUsableKeyEveryProofIsWrong) {
    BridgeState keyless{engine_, "", state_.shared};
    const HelloQuery over_empty_key =
        query("42", "Srv", "MT4", hello_proof("", "42", "Srv", "MT4"));
    EXPECT_EQ(handle_hello(keyless, over_empty_key).status, 401u);
    EXPECT_EQ(handle_hello(keyless, query("42", "Srv", "MT4", "")).status, 401u);
}

TEST(BridgeHelloQueryDecoding, ReadsNamedParametersAndRefusesRepeats) {
    const auto decoded = decode_hello_query("login=123&server=My+Broker%2DLive&platform=MT5&proof=ab&other=1&other=2");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->login, "123");
    EXPECT_EQ(decoded->server, "My Broker-Live");
    EXPECT_EQ(decoded->proof, "ab");
    EXPECT_FALSE(decoded->chart);

    const auto twice = decode_hello_query("login=1&login=2");
    ASSERT_FALSE(twice);
    EXPECT_EQ(query_failure_text(twice.error()), "Failed to deserialize query string: duplicate field `login`");
}

TEST(BridgeHelloProof, TheChartTakesNoPartAndEveryFieldDoes) {
    const std::string base = hello_proof(kKey, "1", "S", "MT4");
    EXPECT_EQ(base.size(), 64u);
    EXPECT_NE(hello_proof(kKey, "1", "S", "MT5"), base);
    EXPECT_NE(hello_proof(kKey, "1S", "", "MT4"), hello_proof(kKey, "1", "S", "MT4"));  // separators matter
    EXPECT_NE(hello_proof("another key", "1", "S", "MT4"), base);
}

}  // namespace
}  // namespace vostrel::bridge
