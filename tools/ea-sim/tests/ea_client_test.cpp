// The simulated Expert Advisor against the real bridge server on a loopback
// socket, with an engine stand-in that hands out scripted commands and keeps
// what reaches it.

#include "tools/ea-sim/ea_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "core/clock.hpp"
#include "engine/bridge/http_server.hpp"
#include "engine/bridge/outdated_text.hpp"
#include "engine/bridge/wire_reply.hpp"

namespace vostrel::ea_sim {
namespace {

constexpr std::string_view kKey = "k3y-0123456789abcdef0123456789abcdef";
constexpr std::int64_t kStart = 1'709'649'000'000;

class ScriptedEngine final : public bridge::EngineLink {
public:
    std::optional<std::string> take_next_command(const bridge::EaIdentity& ea) override {
        std::lock_guard lock(mutex_);
        polls_.push_back(ea);
        if (queue_.empty()) return std::nullopt;
        std::string next = std::move(queue_.front());
        queue_.pop_front();
        return next;
    }
    void handle_ea_reply(std::string reply_text) override {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply_text));
    }
    void record_ea_refused(bridge::EaRefusal refusal) override {
        std::lock_guard lock(mutex_);
        refusals_.push_back(std::move(refusal));
    }

    void queue(std::string hand_out) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(hand_out));
    }
    std::vector<bridge::EaIdentity> polls() {
        std::lock_guard lock(mutex_);
        return polls_;
    }
    std::vector<std::string> replies() {
        std::lock_guard lock(mutex_);
        return replies_;
    }
    std::vector<bridge::EaRefusal> refusals() {
        std::lock_guard lock(mutex_);
        return refusals_;
    }
    // The reply the engine got for a command id, parsed as the engine parses it.
    std::optional<bridge::Ack> reply_to(std::string_view id) {
        for (const auto& text : replies()) {
            auto ack = bridge::parse_reply_line(text);
            if (ack && ack->req_id == id) return *ack;
        }
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::deque<std::string> queue_;
    std::vector<bridge::EaIdentity> polls_;
    std::vector<std::string> replies_;
    std::vector<bridge::EaRefusal> refusals_;
};

// A terminal and its Expert Advisor, talking to a bridge on `port`.
class SimRig {
public:
    SimRig(EaSettings settings, std::uint16_t port, const std::vector<std::string>& faults,
           std::vector<TimedEvent> events, EaClient::Report report)
        : terminal_(TerminalSetup{AccountIdentity{settings.login, settings.server, settings.platform}, 10000.0,
                                  "EURUSD", 5},
                    standard_symbols(), plan(faults), kStart),
          transport_(BridgeAddress{"127.0.0.1", port}),
          client_(std::move(settings), terminal_, transport_, std::move(events), kStart, std::move(report)) {}

    EaClient& client() { return client_; }
    Terminal& terminal() { return terminal_; }

private:
    static FaultPlan plan(const std::vector<std::string>& specs) {
        std::vector<FaultRule> rules;
        for (const auto& spec : specs) rules.push_back(*parse_fault_rule(spec));
        return FaultPlan(std::move(rules));
    }

    Terminal terminal_;
    HttpTransport transport_;
    EaClient client_;
};

class EaSimClientTest : public ::testing::Test {
protected:
    void SetUp() override { start(0); }
    void TearDown() override { stop(); }

    void start(std::uint16_t wanted) {
        auto listener = bridge::bind_bridge_listener(wanted);
        ASSERT_TRUE(listener) << listener.error().message();
        port_ = listener->port();
        server_ = std::jthread([this, listener = std::move(*listener)](std::stop_token stop) mutable {
            bridge::serve_bridge(stop, std::move(listener), engine_, std::string(kKey), shared_);
        });
    }
    void stop() {
        if (!server_.joinable()) return;
        server_.request_stop();
        server_.join();
    }

    static EaSettings settings() {
        EaSettings s;
        s.key = std::string(kKey);
        s.login = "10001";
        s.server = "Vostrel Sim";
        s.platform = "MT5";
        s.version = "3.05";
        s.chart = "EURUSD-H1";
        return s;
    }

    std::unique_ptr<SimRig> rig(EaSettings s, std::vector<std::string> faults = {},
                                std::vector<TimedEvent> events = {}) {
        return std::make_unique<SimRig>(std::move(s), port_, faults, std::move(events),
                                        [this](std::string_view line) { reports_.emplace_back(line); });
    }

    bool reported(std::string_view part) const {
        return std::any_of(reports_.begin(), reports_.end(),
                           [part](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>();
    std::shared_ptr<bridge::BridgeShared> shared_ =
        std::make_shared<bridge::BridgeShared>(std::make_shared<time::SystemWallClock>());
    std::uint16_t port_ = 0;
    std::jthread server_;
    std::vector<std::string> reports_;
};

TEST_F(EaSimClientTest, RunsTheCommandsTheEngineHandsOutAndRepliesWithTheirIds) {
    engine_->queue("@c1|ACCOUNT");
    engine_->queue("@c2|BUY|EURUSD|0.1|200|400|0|vq-c2");
    auto sim = rig(settings());

    sim->client().step(kStart);
    EXPECT_TRUE(sim->client().has_session());
    sim->client().step(kStart + 1000);
    sim->client().step(kStart + 2000);

    const auto account = engine_->reply_to("c1");
    ASSERT_TRUE(account) << ::testing::PrintToString(engine_->replies());
    EXPECT_EQ(account->fields.at("EQUITY"), "10000.00");
    const auto order = engine_->reply_to("c2");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->fields.at("FILL_STATE"), "FILLED");
    EXPECT_EQ(order->fields.at("COMMENT"), "vq-c2");
    EXPECT_EQ(sim->terminal().account().positions().size(), 1u);

    const auto polls = engine_->polls();
    ASSERT_EQ(polls.size(), 3u);
    EXPECT_EQ(polls[0], (bridge::EaIdentity{"10001", "3.05", "EURUSD-H1", "MT5"}));
}

TEST_F(EaSimClientTest, GreetsAgainWhenTheServerHasForgottenTheSession) {
    auto sim = rig(settings());
    sim->client().step(kStart);
    ASSERT_TRUE(sim->client().has_session());

    stop();
    start(port_);
    sim->client().step(kStart + 1000);  // the poll meets 401
    EXPECT_FALSE(sim->client().has_session());
    EXPECT_TRUE(reported("greeting again"));

    engine_->queue("@after|ACCOUNT");
    sim->client().step(kStart + 2000);
    EXPECT_TRUE(sim->client().has_session());
    EXPECT_TRUE(engine_->reply_to("after"));
}

TEST_F(EaSimClientTest, ARepeatedFrameIsRefusedAndTheSessionGoesOn) {
    EaSettings s = settings();
    s.repeat_frames = 1;
    auto sim = rig(s);
    sim->client().step(kStart);
    EXPECT_TRUE(reported("repeated frame 1 answered 409"));

    engine_->queue("@next|ACCOUNT");
    sim->client().step(kStart + 1000);
    EXPECT_TRUE(engine_->reply_to("next"));
}

TEST_F(EaSimClientTest, WrongAndEmptyKeysAreTurnedAwayAndRecorded) {
    EaSettings wrong = settings();
    wrong.key = "wrong-" + std::string(kKey);
    rig(wrong)->client().step(kStart);
    EXPECT_TRUE(reported("greeting refused: 401"));

    EaSettings empty = settings();
    empty.key.clear();
    empty.empty_key = true;
    auto sim = rig(empty);
    sim->client().step(kStart);
    EXPECT_FALSE(sim->client().has_session());

    const auto refusals = engine_->refusals();
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0], (bridge::EaRefusal{"10001", "EURUSD-H1", "MT5", false, false}));
    EXPECT_TRUE(refusals[1].empty_key);
    EXPECT_TRUE(engine_->polls().empty());
}

TEST_F(EaSimClientTest, AnOutdatedExpertAdvisorIsToldToUpdate) {
    EaSettings s = settings();
    s.outdated = true;
    rig(s)->client().step(kStart);
    EXPECT_TRUE(reported(std::string("426 \"") + std::string(bridge::kUpdateText)));
    const auto refusals = engine_->refusals();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_TRUE(refusals[0].outdated);
    EXPECT_EQ(refusals[0].account, "10001");
}

TEST_F(EaSimClientTest, AHeldReplyArrivesLateAndADroppedOneNever) {
    engine_->queue("@held|ACCOUNT");
    engine_->queue("@lost|QUOTE|EURUSD");
    engine_->queue("@prompt|QUOTE|GBPUSD");
    auto sim = rig(settings(), {"hold=5:ACCOUNT", "drop:QUOTE@1"});

    sim->client().step(kStart);
    EXPECT_EQ(sim->client().waiting_replies(), 1u);
    sim->client().step(kStart + 1000);
    sim->client().step(kStart + 2000);
    EXPECT_FALSE(engine_->reply_to("held"));
    EXPECT_TRUE(engine_->reply_to("prompt"));

    sim->client().step(kStart + 5000);
    EXPECT_TRUE(engine_->reply_to("held"));
    EXPECT_FALSE(engine_->reply_to("lost"));
    EXPECT_EQ(sim->client().waiting_replies(), 0u);
}

TEST_F(EaSimClientTest, TimedEventsChangeTheLoginAndStopPolling) {
    auto sim = rig(settings(), {},
                   {*parse_timed_event("2:login=20002"), *parse_timed_event("4:stop-polling")});
    sim->client().step(kStart);
    sim->client().step(kStart + 2000);
    sim->client().step(kStart + 3000);
    const auto before_stop = engine_->polls().size();
    sim->client().step(kStart + 4000);
    sim->client().step(kStart + 5000);

    const auto polls = engine_->polls();
    EXPECT_EQ(polls.size(), before_stop);
    ASSERT_EQ(polls.size(), 3u);
    EXPECT_EQ(polls[0].login, "10001");
    EXPECT_EQ(polls[1].login, "20002");
    EXPECT_EQ(sim->terminal().account().identity().login, "20002");
    EXPECT_FALSE(sim->client().polling());
}

TEST_F(EaSimClientTest, TickLinesAreHandedInLikeReplies) {
    engine_->queue("@t|TICKS|EURUSD|0|1");
    auto sim = rig(settings());
    sim->client().step(kStart);
    sim->client().step(kStart + 1000);
    const auto replies = engine_->replies();
    const auto ticks = std::count_if(replies.begin(), replies.end(), [](const std::string& line) {
        return line.starts_with("OK|TICK|");
    });
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(engine_->reply_to("t"));
}

TEST(EaSimSealedSession, FramesGrowTheirSequenceAndOpenOnTheServerSide) {
    SealedSession session;
    const auto first = session.seal_next("N");
    const auto second = session.seal_next("Aline");
    EXPECT_EQ(first.sequence, 1u);
    EXPECT_EQ(second.sequence, 2u);
    const auto bytes = [](const std::string& text) {
        return bridge::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    const auto opened = bridge::open_frame(session.keys(), bytes(second.bytes));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->sequence, 2u);
    EXPECT_EQ(std::string(opened->plaintext.begin(), opened->plaintext.end()), "Aline");

    const auto answer = bridge::seal_frame(session.keys(), 2, bytes(std::string("ok")));
    const std::string answer_text(answer.begin(), answer.end());
    EXPECT_EQ(session.open_answer(answer_text, 2), "ok");
    EXPECT_EQ(session.open_answer(answer_text, 1), std::nullopt);  // an answer to another frame
    EXPECT_FALSE(session.accepts_opening_answer(answer_text));     // not sequence 0
    // The session's own frame is not an answer: the directions differ.
    EXPECT_EQ(session.open_answer(second.bytes, 2), std::nullopt);
}

}  // namespace
}  // namespace vostrel::ea_sim
