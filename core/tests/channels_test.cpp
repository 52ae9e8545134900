#include "core/fifo_gate.hpp"
#include "core/queue.hpp"
#include "core/watch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vostrel {
namespace {

// ---- Watch ----

TEST(Watch, ReceiverSeesTheLatestValueAndWaitsOnlyForNewerOnes) {
    Watch<std::string> tx("starting");
    auto rx = tx.subscribe();
    EXPECT_EQ(rx.get(), "starting");
    EXPECT_FALSE(rx.has_changed());

    tx.send("ready");
    tx.send("running");  // the receiver only ever sees what is current
    EXPECT_TRUE(rx.has_changed());
    EXPECT_EQ(rx.wait_changed(), WatchStatus::changed);
    EXPECT_EQ(rx.get(), "running");
    EXPECT_FALSE(rx.has_changed());

    std::jthread later([&] { tx.send("stopping"); });
    EXPECT_EQ(rx.wait_changed(), WatchStatus::changed);
    EXPECT_EQ(rx.get(), "stopping");
}

TEST(Watch, ClosedAfterTheSenderGoesButAnUnseenChangeComesFirst) {
    std::optional<Watch<int>> tx(std::in_place, 0);
    auto rx = tx->subscribe();
    tx->send(1);
    tx.reset();
    EXPECT_EQ(rx.wait_changed(), WatchStatus::changed);
    EXPECT_EQ(rx.get(), 1);
    EXPECT_EQ(rx.wait_changed(), WatchStatus::closed);
    EXPECT_TRUE(rx.is_closed());
}

TEST(Watch, WaitEndsOnStop) {
    Watch<int> tx(0);
    auto rx = tx.subscribe();
    std::stop_source stop;
    std::jthread stopper([&] { stop.request_stop(); });
    EXPECT_EQ(rx.wait_changed(stop.get_token()), WatchStatus::stopped);
}

// ---- Queue ----

TEST(Queue, CloseRefusesNewItemsWhileConsumersDrainTheRestInOrder) {
    Queue<int> queue;
    EXPECT_TRUE(queue.push(1));
    EXPECT_TRUE(queue.push(2));
    queue.close();
    EXPECT_FALSE(queue.push(3));
    EXPECT_FALSE(queue.try_push(3));
    EXPECT_EQ(queue.pop(), 1);
    EXPECT_EQ(queue.try_pop(), 2);
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_TRUE(queue.is_closed());
}

TEST(Queue, BoundedQueueRefusesTryPushWhenFullAndPushWaitsForRoom) {
    Queue<int> queue(2);
    EXPECT_TRUE(queue.try_push(1));
    EXPECT_TRUE(queue.try_push(2));
    EXPECT_FALSE(queue.try_push(3));
    std::jthread consumer([&] { EXPECT_EQ(queue.pop(), 1); });
    EXPECT_TRUE(queue.push(3));
    consumer.join();
    EXPECT_EQ(queue.size(), 2u);

    std::stop_source stop;
    std::jthread stopper([&] { stop.request_stop(); });
    EXPECT_FALSE(queue.push(4, stop.get_token()));
}

TEST(Queue, WaitingConsumersWakeForItemsForCloseAndForStop) {
    Queue<int> queue;
    std::jthread producer([&] { queue.push(5); });
    EXPECT_EQ(queue.pop(), 5);

    std::stop_source stop;
    std::jthread stopper([&] { stop.request_stop(); });
    EXPECT_EQ(queue.pop(stop.get_token()), std::nullopt);
    EXPECT_FALSE(queue.is_closed());

    std::jthread closer([&] { queue.close(); });
    EXPECT_EQ(queue.pop(), std::nullopt);
}

TEST(Queue, EveryItemOfManyProducersReachesExactlyOneConsumer) {
    Queue<int> queue(8);
    std::mutex mutex;
    std::vector<int> seen;
    {
        std::vector<std::jthread> consumers;
        for (int c = 0; c < 3; ++c) {
            consumers.emplace_back([&] {
                while (auto item = queue.pop()) {
                    std::lock_guard lock(mutex);
                    seen.push_back(*item);
                }
            });
        }
        {
            std::vector<std::jthread> producers;
            for (int p = 0; p < 3; ++p) {
                producers.emplace_back([&, p] {
                    for (int i = 0; i < 1000; ++i) queue.push(p * 1000 + i);
                });
            }
        }
        queue.close();
    }
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 3000u);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(seen[i], i);
}

// ---- FifoGate ----

// Starts a thread that waits for the gate and then notes its name; returns
// once the thread stands in line.
void queue_up(FifoGate& gate, std::vector<std::jthread>& threads, std::vector<std::string>& order,
              std::mutex& order_mutex, std::string name, std::size_t line_length) {
    threads.emplace_back([&gate, &order, &order_mutex, name](std::stop_token stop) {
        if (auto permit = gate.acquire(stop)) {
            std::lock_guard lock(order_mutex);
            order.push_back(name);
        }
    });
    while (gate.waiting() < line_length) std::this_thread::yield();
}

TEST(FifoGate, WaitersAreAdmittedInArrivalOrder) {
    FifoGate gate;
    std::vector<std::string> order;
    std::mutex order_mutex;
    std::vector<std::jthread> threads;
    {
        auto held = gate.acquire();
        ASSERT_TRUE(held);
        EXPECT_FALSE(gate.try_acquire());
        for (std::string name : {"first", "second", "third", "fourth"}) {
            queue_up(gate, threads, order, order_mutex, name, threads.size() + 1);
        }
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "fourth"}));
    EXPECT_TRUE(gate.try_acquire());
}

TEST(FifoGate, AWaiterThatStopsLeavesTheLineWithoutBlockingThoseBehind) {
    FifoGate gate;
    std::vector<std::string> order;
    std::mutex order_mutex;
    std::vector<std::jthread> threads;
    {
        auto held = gate.acquire();
        queue_up(gate, threads, order, order_mutex, "gives up", 1);
        queue_up(gate, threads, order, order_mutex, "stays", 2);
        threads.front().request_stop();
        threads.front().join();
        EXPECT_EQ(gate.waiting(), 1u);
        EXPECT_FALSE(gate.try_acquire());  // no overtaking the one still in line
    }
    threads.back().join();
    EXPECT_EQ(order, (std::vector<std::string>{"stays"}));
}

}  // namespace
}  // namespace vostrel
