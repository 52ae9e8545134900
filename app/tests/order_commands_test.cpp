// The order commands with the engine's request path replaced by a recorder:
// what place_order refuses before anything is written or sent, what it hands
// the engine, how its entry intent follows the answer, and what it does when
// the intent cannot be stored; what preview_order reads from a snapshot and
// how it reports refusals, sizing failures and an invalid approach.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agents/history/open_history.hpp"
#include "agents/intents/approach.hpp"
#include "agents/terms/terms_document.hpp"
#include "agents/terms/terms_gate.hpp"
#include "app/order_commands.hpp"
#include "engine/core/tests/engine_test_support.hpp"
#include "engine/risk/engine_limits.hpp"

namespace vostrel::app {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::string_view kSnapshot =
    "OK|SNAPSHOT|ACCOUNT|4242|SYMBOL|EURUSD|EQUITY|10000|MARGIN|200|QUOTE|POINT|0.00001|TICK_SIZE|0.00001|"
    "TICK_VALUE|1|LOT_MIN|0.01|LOT_MAX|100|LOT_STEP|0.01|BID|1.1|ASK|1.2|SPREAD|20|STOP_LEVEL|10|"
    "MARGIN_PER_LOT|1000|POSITIONS|COUNT|0";

struct Sent {
    std::optional<std::string> id;
    bridge::EaRequest request;
    std::string source;
};

class OrderCommands : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        start();
        auto history = history::open_history_store(folder_.path(), engine::testing::kStartMs);
        ASSERT_TRUE(history.has_value()) << history.error().message;
        auto loaded = settings::default_settings();
        loaded.terms_accepted_version = std::string(terms::TERMS_VERSION);
        loaded.magic = 777;
        state_ = std::make_shared<AppState>(folder_.path(), engine_, *history, std::move(loaded));
    }

    SubmitRequest recorder() {
        return [this](std::optional<std::string> id, const bridge::EaRequest& request, std::string_view source) {
            sent_.push_back({std::move(id), request, std::string(source)});
            if (!answers_.empty()) {
                auto next = answers_.front();
                answers_.erase(answers_.begin());
                return next;
            }
            return engine::EngineResult<bridge::Ack>(std::unexpected(engine::EngineError::offline()));
        };
    }

    void answer_line(std::string_view line) {
        auto parsed = bridge::parse_reply_line(line);
        ASSERT_TRUE(parsed.has_value());
        answers_.push_back(*parsed);
    }
    void answer_error(engine::EngineError error) { answers_.push_back(std::unexpected(error)); }

    Result<nlohmann::json> place(nlohmann::json args) {
        auto read = read_place_order_args("place_order", args);
        if (!read) return std::unexpected(read.error());
        return place_order(*state_, *read, recorder());
    }

    Result<nlohmann::json> preview(nlohmann::json args) {
        auto read = read_preview_order_args("preview_order", args);
        if (!read) return std::unexpected(read.error());
        return preview_order(*state_, *read, recorder());
    }

    struct IntentRow {
        std::string state, detail, requested;
        std::optional<std::string> command_id;
        std::optional<std::int64_t> ticket, plan_id;
        bool none_planned = false;
    };
    std::vector<IntentRow> intents() {
        std::vector<IntentRow> rows;
        auto db = state_->history->lock();
        auto read = db->query_all(
            "SELECT state, detail, requested, command_id, ticket, plan_id, none_planned FROM strat_intents",
            [&](const sql::Row& row) {
                rows.push_back({row.text(0), row.text(1), row.text(2), row.optional_text(3), row.optional_int64(4),
                                row.optional_int64(5), row.int64(6) != 0});
            });
        EXPECT_TRUE(read.has_value());
        return rows;
    }

    void history_exec(std::string_view script) {
        auto ran = state_->history->lock()->exec(script);
        ASSERT_TRUE(ran.has_value()) << ran.error().message;
    }

    static nlohmann::json order(nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json args{{"side", "BUY"}, {"symbol", "eurusd"}, {"lots", 0.1}, {"slPoints", 200}, {"tpPoints", 400}};
        args.update(extra);
        return args;
    }

    std::string none_token(std::string_view side = "BUY") { return intents::approach_token("none", "EURUSD", side); }

    std::shared_ptr<AppState> state_;
    std::vector<engine::EngineResult<bridge::Ack>> answers_;
    std::vector<Sent> sent_;
};

TEST_F(OrderCommands, BadArgumentsAreRefusedByTheCommandLayer) {
    const std::vector<nlohmann::json> bad{
        order({{"side", "buy"}}),       order({{"slPoints", -5}}),          order({{"slPoints", 2.5}}),
        order({{"tpPoints", "1"}}),     order({{"approach", "ref"}}),       order({{"approach", {{"refId", 1}}}}),
        order({{"approachToken", 5}}),  nlohmann::json{{"side", "SELL"}},   nlohmann::json::array(),
    };
    for (const auto& args : bad) {
        auto placed = place(args);
        ASSERT_FALSE(placed.has_value()) << args.dump();
        EXPECT_THAT(placed.error().message, StartsWith("invalid args `")) << args.dump();
    }
    auto previewed = preview({{"symbol", "EURUSD"}, {"slPoints", 1}, {"side", "Sell"}});
    ASSERT_FALSE(previewed.has_value());
    EXPECT_THAT(previewed.error().message, StartsWith("invalid args `side` for command `preview_order`"));
    EXPECT_TRUE(sent_.empty());
    EXPECT_TRUE(intents().empty());
}

TEST_F(OrderCommands, RefusalsBeforeSendingWriteNothing) {
    history_exec("INSERT INTO strat_plans (id, origin, symbol, side, rationale, created_ms) "
                 "VALUES (7, 'manual', 'EURUSD', 'SELL', 'why', 1)");
    struct Case {
        nlohmann::json args;
        std::string error;
    };
    const std::string changed =
        "APPROACH_STALE: the approach, symbol or side changed since the preview; check the order again";
    const std::vector<Case> cases{
        {order({{"approach", {{"ref_id", 3}, {"plan_id", 4}}}}), std::string(intents::kChooseOneApproach)},
        {order({{"approach", {{"plan_id", 7}, {"none_planned", true}}}}), std::string(intents::kChooseOneApproach)},
        {order({{"approach", {{"none_planned", true}}}}), changed},
        {order({{"approach", {{"none_planned", true}}}, {"approachToken", "0"}}), changed},
        {order({{"approach", {{"none_planned", true}}}, {"approachToken", [] {
              std::string upper = intents::approach_token("none", "EURUSD", "BUY");
              for (char& c : upper) c = static_cast<char>(std::toupper(c));
              return upper;
          }()}}),
         changed},
        {order({{"approach", {{"none_planned", true}}}, {"approachToken", none_token("SELL")}}), changed},
        {order({{"approach", {{"plan_id", 7}}}}),
         "APPROACH_STALE: your plan is for SELL EURUSD; write one for this order"},
        {order({{"approach", {{"ref_id", 9}}}}), "APPROACH_STALE: the approach you picked no longer exists"},
    };
    for (const auto& c : cases) {
        auto placed = place(c.args);
        ASSERT_FALSE(placed.has_value()) << c.args.dump();
        EXPECT_EQ(placed.error().message, c.error) << c.args.dump();
    }
    settings::lock_settings(state_->settings)->terms_accepted_version = "2020-01-01";
    auto ungated = place(order());
    ASSERT_FALSE(ungated.has_value());
    EXPECT_EQ(ungated.error().message, terms::kAcceptTermsFirst);
    EXPECT_TRUE(sent_.empty());
    EXPECT_TRUE(intents().empty());
}

TEST_F(OrderCommands, AFilledOrderGoesAsTypedAndItsIntentEndsFilled) {
    answer_line("OK|ORDER|TICKET|9001|FILL_STATE|FILLED");
    auto placed = place(order({{"approach", {{"none_planned", true}}}, {"approachToken", "  " + none_token() + " "}}));
    ASSERT_TRUE(placed.has_value()) << placed.error().message;
    EXPECT_EQ(placed->at("status"), "ok");
    EXPECT_EQ(placed->at("fields").at("TICKET"), "9001");

    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].source, "manual");
    EXPECT_EQ(sent_[0].request, bridge::EaRequest(bridge::request::Order{bridge::Side::Buy, "eurusd", 0.1, 200, 400,
                                                                           777, std::nullopt}));
    ASSERT_TRUE(sent_[0].id);
    EXPECT_THAT(*sent_[0].id, ::testing::MatchesRegex("[0-9a-f]+[0-9a-f]{3}"));

    const auto rows = intents();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, "filled");
    EXPECT_EQ(rows[0].ticket, 9001);
    EXPECT_TRUE(rows[0].none_planned);
    EXPECT_EQ(rows[0].command_id, sent_[0].id);
    EXPECT_EQ(rows[0].requested, R"({"lots":0.1,"sl_points":200,"tp_points":400})");
}

TEST_F(OrderCommands, EngineAnswersSettleTheIntentAndTheCall) {
    struct Case {
        std::optional<std::string> reply_line;
        std::optional<engine::EngineError> error;
        std::string call;  // "ok", "err" or the error sentence
        std::string state;
        std::string detail_start;
    };
    const std::vector<Case> cases{
        {"ERR|NO_MONEY|not enough money", std::nullopt, "err", "refused",
         "MetaTrader refused it: NO_MONEY not enough money"},
        {std::nullopt, engine::EngineError::blocked("DAILY_LOSS_LIMIT: the daily loss limit is reached"),
         "blocked by risk manager: DAILY_LOSS_LIMIT: the daily loss limit is reached", "refused",
         "blocked before sending: DAILY_LOSS_LIMIT: "},
        {std::nullopt, engine::EngineError::offline(), "EA is offline", "refused", "not sent: the EA is offline"},
        {std::nullopt, engine::EngineError::no_ack("x1"),
         "EA received the command but no ACK arrived; check positions (comment vq-x1)", "unknown",
         "no answer from MetaTrader"},
        {"OK|ORDER|TICKET|5|FILL_STATE|PLACED", std::nullopt, "ok", "unknown", "MetaTrader accepted the order (#5)"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        if (c.reply_line) answer_line(*c.reply_line);
        if (c.error) answer_error(*c.error);
        auto placed = place(order());
        if (c.call == "ok" || c.call == "err") {
            ASSERT_TRUE(placed.has_value()) << placed.error().message;
            EXPECT_EQ(placed->at("status"), c.call);
        } else {
            ASSERT_FALSE(placed.has_value());
            EXPECT_EQ(placed.error().message, c.call);
        }
        const auto rows = intents();
        ASSERT_EQ(rows.size(), i + 1);
        EXPECT_EQ(rows.back().state, c.state);
        EXPECT_THAT(rows.back().detail, StartsWith(c.detail_start));
    }
}

TEST_F(OrderCommands, AnIntentThatCannotBeStoredStopsOnlyAnOrderWithAnApproach) {
    history_exec("CREATE TEMP TRIGGER no_intents BEFORE INSERT ON strat_intents "
                 "BEGIN SELECT RAISE(ABORT, 'intents are refused here'); END;");
    auto with_approach = place(order({{"approach", {{"none_planned", true}}}, {"approachToken", none_token()}}));
    ASSERT_FALSE(with_approach.has_value());
    EXPECT_EQ(with_approach.error().message,
              "ATTRIBUTION_UNSAVED: Couldn't save the approach; nothing was sent (intents are refused here)");
    EXPECT_TRUE(sent_.empty());

    answer_line("OK|ORDER|TICKET|12");
    auto skipped = place(order());
    ASSERT_TRUE(skipped.has_value());
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_EQ(log_->find(log::Level::warn, "orders", "the entry intent couldn't be saved (intents are refused here)")
                  .size(),
              1u);
}

TEST_F(OrderCommands, AnOutcomeThatCannotBeRecordedIsLoggedAndTheReplyStands) {
    history_exec("CREATE TEMP TRIGGER no_outcomes BEFORE UPDATE OF state ON strat_intents "
                 "WHEN NEW.state = 'filled' BEGIN SELECT RAISE(ABORT, 'outcomes are refused here'); END;");
    answer_line("OK|ORDER|TICKET|12");
    auto placed = place(order());
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(intents().at(0).state, "submitted");
    EXPECT_EQ(log_->find(log::Level::warn, "orders", "the outcome (Filled (12)) couldn't be recorded").size(), 1u);
}

TEST_F(OrderCommands, PreviewReadsTheSnapshotAndReturnsTheToken) {
    answer_line(kSnapshot);
    auto previewed = preview({{"symbol", "  eurusd "}, {"slPoints", 100}, {"lots", 0.5},
                              {"approach", {{"none_planned", true}}}});
    ASSERT_TRUE(previewed.has_value()) << previewed.error().message;
    const nlohmann::json& p = *previewed;
    ASSERT_EQ(sent_.size(), 1u);  // no stop-risk cap: one snapshot only
    EXPECT_EQ(sent_[0].source, "preview");
    EXPECT_EQ(sent_[0].request, bridge::EaRequest(bridge::request::Snapshot{"EURUSD", bridge::request::probe::Plain{}}));
    EXPECT_EQ(p.at("symbol"), "EURUSD");
    EXPECT_EQ(p.at("side"), "BUY");
    EXPECT_EQ(p.at("approach_token"), none_token());
    EXPECT_EQ(p.at("approach_error"), nullptr);
    EXPECT_DOUBLE_EQ(p.at("lots").get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(p.at("money_at_risk").get<double>(), 50.0);
    EXPECT_DOUBLE_EQ(p.at("risk_pct").get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(p.at("margin").get<double>(), 500.0);
    EXPECT_DOUBLE_EQ(p.at("margin_pct_after").get<double>(), 7.0);
    EXPECT_DOUBLE_EQ(p.at("notional").get<double>(), 1.2 * 0.5 / 0.00001);
    EXPECT_DOUBLE_EQ(p.at("equity").get<double>(), 10000.0);
    EXPECT_DOUBLE_EQ(p.at("spread_points").get<double>(), 20.0);
    EXPECT_DOUBLE_EQ(p.at("stop_level").get<double>(), 10.0);
    EXPECT_EQ(p.at("stop_risk"), nullptr);
    EXPECT_EQ(p.at("cannot_size"), nullptr);
    EXPECT_TRUE(intents().empty());
}

TEST_F(OrderCommands, PreviewReportsRefusalsAndSizingInsideTheAnswer) {
    auto limits = risk::risk_limits_get(engine());
    limits.trading_halted = true;
    ASSERT_TRUE(risk::set_risk_limits(engine(), limits).has_value());
    answer_line(kSnapshot);
    auto halted = preview({{"symbol", "EURUSD"}, {"slPoints", 100}, {"lots", 0.5}, {"side", "SELL"},
                           {"approach", {{"ref_id", 1}, {"plan_id", 2}}}});
    ASSERT_TRUE(halted.has_value()) << halted.error().message;
    EXPECT_EQ(halted->at("blocked"), "trading is halted");
    EXPECT_EQ(halted->at("side"), "SELL");
    EXPECT_EQ(halted->at("approach_token"), nullptr);
    EXPECT_EQ(halted->at("approach_error"), intents::kChooseOneApproach);

    answer_line(kSnapshot);
    auto unsized = preview({{"symbol", "EURUSD"}, {"slPoints", 0}, {"lots", 0}});
    ASSERT_TRUE(unsized.has_value()) << unsized.error().message;
    EXPECT_EQ(unsized->at("lots"), 0);
    EXPECT_TRUE(unsized->at("cannot_size").is_string());
    EXPECT_EQ(unsized->at("risk_pct"), unsized->at("policy_risk_pct"));
    EXPECT_EQ(unsized->at("blocked"), nullptr);
    EXPECT_EQ(unsized->at("stop_risk"), nullptr);
    EXPECT_EQ(unsized->at("unchecked"), nlohmann::json::array());
}

TEST_F(OrderCommands, PreviewFailsOnlyWithoutAUsableSnapshot) {
    struct Case {
        std::optional<std::string> line;
        std::string symbol;
        std::string error;
    };
    const std::vector<Case> cases{
        {std::nullopt, "   ", "enter a symbol"},
        {std::nullopt, "EURUSD", "EA is offline"},
        {"ERR|UNKNOWN_SYMBOL|no such symbol", "EURUSD", "UNKNOWN_SYMBOL no such symbol"},
        {"ERR|BUSY", "EURUSD", "BUSY "},
        {"OK|SNAPSHOT|ACCOUNT|4242", "EURUSD", "incomplete snapshot from the terminal"},
        {"OK|SNAPSHOT|ACCOUNT|4242|SYMBOL|EURUSD|EQUITY|10000", "EURUSD",
         "the terminal did not report the symbol's contract data; update the Corvale EA"},
    };
    for (const auto& c : cases) {
        if (c.line) answer_line(*c.line);
        auto previewed = preview({{"symbol", c.symbol}, {"slPoints", 100}});
        ASSERT_FALSE(previewed.has_value()) << c.error;
        EXPECT_EQ(previewed.error().message, c.error);
    }
}

}  // namespace
}  // namespace vostrel::app
