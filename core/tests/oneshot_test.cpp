#include "core/oneshot.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace vostrel {
namespace {

using Recv = OneShotRecv<std::string>;

TEST(OneShot, DeliversOneValueThenReportsClosed) {
    auto [tx, rx] = oneshot<std::string>();
    EXPECT_EQ(rx.try_recv(), Recv(Empty{}));
    EXPECT_TRUE(tx.send("fill").has_value());
    EXPECT_EQ(tx.send("again").error(), "again");
    EXPECT_EQ(rx.recv(), Recv("fill"));
    EXPECT_EQ(rx.recv(), Recv(Closed{}));
}

TEST(OneShot, SendFailsAndHandsTheValueBackWhenTheReceiverIsGoneOrClosed) {
    {
        auto [tx, rx] = oneshot<std::string>();
        { auto gone = std::move(rx); }
        EXPECT_TRUE(tx.is_closed());
        EXPECT_EQ(tx.send("late reply").error(), "late reply");
    }
    {
        auto [tx, rx] = oneshot<std::string>();
        rx.close();
        EXPECT_EQ(tx.send("late reply").error(), "late reply");
        EXPECT_EQ(rx.try_recv(), Recv(Closed{}));
    }
}

TEST(OneShot, SenderGoneWithoutSendingWakesTheReceiverWithClosed) {
    auto [tx, rx] = oneshot<std::string>();
    std::jthread drop([sender = std::move(tx)]() mutable { auto gone = std::move(sender); });
    EXPECT_EQ(rx.recv(), Recv(Closed{}));
}

TEST(OneShot, ReceiveStopsOnRequestAndOnItsDeadline) {
    auto [tx, rx] = oneshot<std::string>();
    std::stop_source stop;
    std::jthread stopper([&] { stop.request_stop(); });
    EXPECT_EQ(rx.recv(stop.get_token()), Recv(Empty{}));
    EXPECT_EQ(rx.recv_for(std::stop_token{}, std::chrono::milliseconds(1)), Recv(Empty{}));
    EXPECT_TRUE(tx.send("still deliverable").has_value());
    EXPECT_EQ(rx.try_recv(), Recv("still deliverable"));
}

// The value is either drained after close or handed back to the sender:
// never both, never neither, whichever side wins the race.
TEST(OneShot, CloseAndDrainRacingASendLosesNothing) {
    for (int i = 0; i < 10'000; ++i) {
        auto [tx, rx] = oneshot<std::unique_ptr<int>>();
        std::optional<bool> sent;
        // Both sides spin until the other arrives, so either may win.
        std::atomic<int> arrived = 0;
        auto line_up = [&] {
            arrived.fetch_add(1);
            while (arrived.load() < 2) std::this_thread::yield();
        };
        std::jthread sender([&, sender = std::move(tx)]() mutable {
            auto value = std::make_unique<int>(i);
            line_up();
            sent = sender.send(std::move(value)).has_value();
        });
        line_up();
        rx.close();
        auto got = rx.try_recv();
        sender.join();
        const bool value_drained = std::holds_alternative<std::unique_ptr<int>>(got);
        ASSERT_TRUE(value_drained || std::holds_alternative<Closed>(got)) << "iteration " << i;
        ASSERT_EQ(value_drained, *sent) << "iteration " << i;  // drained exactly when the send went through
    }
}

}  // namespace
}  // namespace vostrel
