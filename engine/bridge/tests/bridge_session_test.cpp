// POST "/open" and POST "/x": opening, the session table, the sequence rule
// and the hand-over to the engine.

#include <gtest/gtest.h>

#include "engine/bridge/exchange.hpp"
#include "engine/bridge/session_open.hpp"
#include "engine/bridge/tests/bridge_fakes.hpp"

namespace vostrel::bridge {
namespace {

using testing::as_bytes;
using testing::EaSide;

constexpr std::string_view kKey = "00112233445566778899aabbccddeeff";
const std::string kOpening = std::string(kKey) + "\n12345678\nMT5\n3.05\nEURUSD,H1";

class BridgeSessionTest : public ::testing::Test {
protected:
    Answer open(const EaSide& ea, std::string_view plaintext = kOpening) {
        return handle_open(state_, as_bytes(ea.opening_body(plaintext)));
    }
    Answer send(const EaSide& ea, std::uint64_t sequence, std::string_view plaintext) {
        return handle_exchange(state_, as_bytes(ea.frame(sequence, plaintext)));
    }
    // The answer's plaintext, after checking that it is a sealed 200 for `sequence`.
    std::string opened(const EaSide& ea, const Answer& answer, std::uint64_t sequence) {
        EXPECT_EQ(answer.status, 200u);
        EXPECT_EQ(answer.content_type, kBytesType);
        const auto frame = ea.open_answer(answer.body);
        if (!frame) {
            ADD_FAILURE() << "answer does not open";
            return {};
        }
        EXPECT_EQ(frame->sequence, sequence);
        return testing::as_text(frame->plaintext);
    }
    Session session_of(const EaSide& ea) { return state_.sessions.lock()->at(ea.keys.id); }
    std::size_t session_count() { return state_.sessions.lock()->size(); }

    testing::ScopedLogCapture logs_;
    std::shared_ptr<testing::FakeEngine> engine_ = std::make_shared<testing::FakeEngine>();
    std::shared_ptr<time::ManualWallClock> clock_ = std::make_shared<time::ManualWallClock>(1'700'000'000'000);
    BridgeState state_{engine_, std::string(kKey), std::make_shared<BridgeShared>(clock_)};
};

TEST_F(BridgeSessionTest, AnAcceptedOpeningStoresTheIdentityAndAnswersASealedOk) {
    const EaSide ea;
    const Answer answer = open(ea);
    EXPECT_EQ(answer.body.size(), 34u);
    EXPECT_EQ(opened(ea, answer, 0), "ok");

    const Session session = session_of(ea);
    EXPECT_EQ(session.identity(), (EaIdentity{"12345678", "3.05", "EURUSD,H1", "MT5"}));
    EXPECT_EQ(session.last_seq, 0u);
    EXPECT_EQ(session.last_seen_ms, clock_->now_ms());
    EXPECT_TRUE(engine_->refusals.empty());
}

TEST_F(BridgeSessionTest, OpeningLinesAreTrimmedAndMayBeMissing) {
    const EaSide crlf, bare;
    open(crlf, std::string(kKey) + "\r\n  12345678 \r\nmt5\r\n3.05\r\nEURUSD,H1\r\nextra");
    EXPECT_EQ(session_of(crlf).identity(), (EaIdentity{"12345678", "3.05", "EURUSD,H1", "mt5"}));
    open(bare, std::string(kKey) + "\nnot a number");
    EXPECT_EQ(session_of(bare).identity(), (EaIdentity{"not a number", "", "", ""}));
}

TEST_F(BridgeSessionTest, MalformedOpeningsAre400AndChangeNothing) {
    const EaSide ea;
    std::string mangled_block = ea.opening_body(kOpening);
    mangled_block[33] ^= 0x01;
    std::string wrong_tag = ea.opening_body(kOpening);
    wrong_tag.back() ^= 0x01;
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"95 bytes", ea.opening_body("").substr(0, 95)},
        {"mangled block", mangled_block},
        {"wrong tag", wrong_tag},
        {"sequence 1", ea.opening_body(kOpening, 1)},
    };
    for (const auto& [name, body] : rows) {
        EXPECT_EQ(handle_open(state_, as_bytes(body)), Answer::empty(400)) << name;
    }
    EXPECT_EQ(session_count(), 0u);
    EXPECT_EQ(state_.shared->lockout.record().failures, 0u);
    EXPECT_TRUE(engine_->refusals.empty());
}

TEST_F(BridgeSessionTest, AWrongOrEmptyKeyIs401CountedAndRecorded) {
    const EaSide ea;
    EXPECT_EQ(open(ea, "wrong\n12345678\nmt5\n3.05\nEURUSD,H1"), Answer::empty(401));
    // 96 bytes: an empty plaintext, so an empty key.
    const std::string minimal = ea.opening_body("");
    ASSERT_EQ(minimal.size(), 96u);
    EXPECT_EQ(handle_open(state_, as_bytes(minimal)), Answer::empty(401));

    EXPECT_EQ(engine_->refusals, (std::vector<EaRefusal>{{"12345678", "EURUSDH1", "MT5", false, false},
                                                         {"", "", "MT4", true, false}}));
    EXPECT_EQ(state_.shared->lockout.record().failures, 2u);
    EXPECT_EQ(session_count(), 0u);
}

TEST_F(BridgeSessionTest, AnEmptyServerKeyRefusesEveryOpening) {
    BridgeState keyless{engine_, "", state_.shared};
    const EaSide ea;
    EXPECT_EQ(handle_open(keyless, as_bytes(ea.opening_body("\n1\nMT4\n3\nc"))), Answer::empty(401));
}

TEST_F(BridgeSessionTest, TheThirtyThirdOpeningPushesOutTheLeastRecentlySeen) {
    std::vector<EaSide> eas(33);
    for (std::size_t i = 0; i < 32; ++i) {
        clock_->set_ms(1'000'000 + static_cast<std::int64_t>(i));
        ASSERT_EQ(open(eas[i]).status, 200u);
    }
    // The first session is used again, so the second is now the oldest.
    clock_->set_ms(2'000'000);
    opened(eas[0], send(eas[0], 1, "N"), 1);
    ASSERT_EQ(open(eas[32]).status, 200u);
    EXPECT_EQ(session_count(), 32u);
    EXPECT_EQ(send(eas[1], 1, "N"), Answer::empty(401));
    opened(eas[0], send(eas[0], 2, "N"), 2);
}

TEST_F(BridgeSessionTest, OpeningAgainWithTheSameBlockReplacesTheSession) {
    const EaSide ea;
    open(ea);
    opened(ea, send(ea, 5, "N"), 5);
    open(ea, std::string(kKey) + "\n999\nMT4\n3.06\nGBPUSD,H1");
    EXPECT_EQ(session_count(), 1u);
    EXPECT_EQ(session_of(ea).last_seq, 0u);
    EXPECT_EQ(session_of(ea).login, "999");
    opened(ea, send(ea, 1, "N"), 1);  // numbers start again
}

TEST_F(BridgeSessionTest, PollsCarryTheIdentityAndGetTheNextCommandOrNothing) {
    const EaSide ea;
    open(ea);
    const Answer idle = send(ea, 1, "N");
    EXPECT_EQ(idle.body.size(), 32u);
    EXPECT_EQ(opened(ea, idle, 1), "");

    engine_->queue.push_back("@1712345678000001|ACCOUNT");
    EXPECT_EQ(opened(ea, send(ea, 2, "Nanything"), 2), "@1712345678000001|ACCOUNT");
    ASSERT_EQ(engine_->polls.size(), 2u);
    EXPECT_EQ(engine_->polls[1], (EaIdentity{"12345678", "3.05", "EURUSD,H1", "MT5"}));
}

TEST_F(BridgeSessionTest, RepliesReachTheEngineAsValidText) {
    const EaSide ea;
    open(ea);
    EXPECT_EQ(opened(ea, send(ea, 1, "AREQ_ID=1|OK"), 1), "ok");
    EXPECT_EQ(opened(ea, send(ea, 2, "A"), 2), "ok");
    EXPECT_EQ(opened(ea, send(ea, 3, "Abad \xFF byte"), 3), "ok");
    EXPECT_EQ(engine_->replies, (std::vector<std::string>{"REQ_ID=1|OK", "", "bad \xEF\xBF\xBD byte"}));
    EXPECT_TRUE(engine_->polls.empty());  // a reply is no poll
}

TEST_F(BridgeSessionTest, SequenceNumbersMustRise) {
    const EaSide ea;
    open(ea);
    const std::string frame = ea.frame(4, "N");
    EXPECT_EQ(handle_exchange(state_, as_bytes(frame)).status, 200u);
    EXPECT_EQ(handle_exchange(state_, as_bytes(frame)), Answer::empty(409));  // replayed
    EXPECT_EQ(send(ea, 3, "N"), Answer::empty(409));                           // overtaken
    EXPECT_EQ(send(ea, 0, "N"), Answer::empty(409));
    clock_->advance(std::chrono::seconds(5));
    EXPECT_EQ(send(ea, 10, "N").status, 200u);  // the session goes on
    EXPECT_EQ(session_of(ea).last_seq, 10u);
    EXPECT_EQ(session_of(ea).last_seen_ms, clock_->now_ms());
}

TEST_F(BridgeSessionTest, AnUnknownFirstByteIs400AndStillUsesUpTheNumber) {
    const EaSide ea;
    open(ea);
    EXPECT_EQ(send(ea, 1, "X"), Answer::empty(400));
    EXPECT_EQ(send(ea, 1, "N"), Answer::empty(409));
    EXPECT_EQ(send(ea, 2, ""), Answer::empty(400));
    EXPECT_EQ(send(ea, 2, "N"), Answer::empty(409));
    EXPECT_TRUE(engine_->polls.empty());
}

TEST_F(BridgeSessionTest, FramesOfUnknownSessionsOrWithWrongTagsAre401AndCountNothing) {
    const EaSide ea, stranger;
    open(ea);
    std::string tampered = ea.frame(1, "N");
    tampered[20] ^= 0x01;
    const std::vector<std::pair<std::string, Answer>> rows = {
        {"1234567", Answer::empty(400)},
        {ea.frame(1, "N").substr(0, 31), Answer::empty(401)},
        {stranger.frame(1, "N"), Answer::empty(401)},
        {tampered, Answer::empty(401)},
    };
    for (const auto& [body, expected] : rows) EXPECT_EQ(handle_exchange(state_, as_bytes(body)), expected);
    EXPECT_EQ(session_of(ea).last_seq, 0u);
    EXPECT_EQ(state_.shared->lockout.record().failures, 0u);
    EXPECT_TRUE(engine_->refusals.empty());
}

}  // namespace
}  // namespace vostrel::bridge
