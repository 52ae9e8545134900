#include "core/broadcast.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>

namespace vostrel {
namespace {

using Recv = BroadcastRecv<int>;

TEST(Broadcast, ReceiverGetsOnlyItemsSentAfterItSubscribed) {
    Broadcast<int> tx;
    tx.send(1);
    auto rx = tx.subscribe();
    tx.send(2);
    EXPECT_EQ(rx.try_recv(), Recv(2));
    EXPECT_EQ(rx.try_recv(), Recv(Empty{}));
}

TEST(Broadcast, FallingBehindReportsTheLossThenResumesWithTheOldestHeldItem) {
    Broadcast<int> tx(3);
    auto rx = tx.subscribe();
    for (int i = 1; i <= 5; ++i) tx.send(i);  // 1 and 2 are pushed out
    EXPECT_EQ(rx.recv(), Recv(Lagged{2}));
    EXPECT_EQ(rx.recv(), Recv(3));
    EXPECT_EQ(rx.recv(), Recv(4));
    EXPECT_EQ(rx.recv(), Recv(5));
    EXPECT_EQ(rx.try_recv(), Recv(Empty{}));
}

TEST(Broadcast, ClosedOnlyAfterEverySenderIsGoneAndEverythingIsDrained) {
    std::optional<Broadcast<int>> tx(std::in_place);
    auto rx = tx->subscribe();
    std::optional<Broadcast<int>> second_sender = *tx;
    tx->send(7);
    tx.reset();
    EXPECT_EQ(rx.recv(), Recv(7));
    EXPECT_EQ(rx.try_recv(), Recv(Empty{}));  // a sender is still there
    second_sender.reset();
    EXPECT_EQ(rx.recv(), Recv(Closed{}));
    EXPECT_EQ(rx.recv(), Recv(Closed{}));
}

TEST(Broadcast, ReceiversAreIndependent) {
    Broadcast<int> tx(2);
    auto fast = tx.subscribe();
    auto slow = tx.subscribe();
    tx.send(1);
    EXPECT_EQ(fast.recv(), Recv(1));
    tx.send(2);
    EXPECT_EQ(fast.recv(), Recv(2));
    tx.send(3);
    EXPECT_EQ(fast.recv(), Recv(3));
    EXPECT_EQ(slow.recv(), Recv(Lagged{1}));
    EXPECT_EQ(slow.recv(), Recv(2));
    EXPECT_EQ(slow.recv(), Recv(3));
}

TEST(Broadcast, BlockedReceiveWakesForASendAndForAStop) {
    Broadcast<int> tx;
    auto rx = tx.subscribe();
    std::jthread sender([&] { tx.send(42); });
    EXPECT_EQ(rx.recv(), Recv(42));

    std::stop_source stop;
    std::jthread stopper([&] { stop.request_stop(); });
    EXPECT_EQ(rx.recv(stop.get_token()), Recv(Empty{}));
    EXPECT_EQ(rx.recv_for(std::stop_token{}, std::chrono::milliseconds(1)), Recv(Empty{}));
}

TEST(Broadcast, ZeroCapacityIsRefused) {
    EXPECT_THROW(Broadcast<int>(0), std::invalid_argument);
}

}  // namespace
}  // namespace vostrel
