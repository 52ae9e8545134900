#pragma once
// A supervised task that feeds every event of one broadcast subscription to
// a handler, one at a time. The subscription outlives the task's runs: when
// the handler fails on an event, that event is lost, and the restarted run
// goes on with the events sent meanwhile, as far as the channel still holds
// them. Events dropped because the subscription fell behind are counted in
// the log. The task ends when the channel closes.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "agents/tasks/supervisor.hpp"
#include "core/broadcast.hpp"

namespace vostrel::tasks {

template <class Event>
using EventHandler = std::function<void(const Event&)>;

// Logs that the forwarder `name` lost `count` events by falling behind.
void log_lost_events(std::string_view name, std::uint64_t count);

// The runs of a forwarder; the subscription is shared by all of them, one
// run at a time.
template <class Event>
MakeWork event_forwarder_work(std::string name, BroadcastReceiver<Event> subscription, EventHandler<Event> handler) {
    struct Kept {
        explicit Kept(BroadcastReceiver<Event> receiver) : subscription(std::move(receiver)) {}
        std::mutex mutex;  // held for the whole of a run
        BroadcastReceiver<Event> subscription;
    };
    auto kept = std::make_shared<Kept>(std::move(subscription));
    return [kept, name = std::move(name), handler = std::move(handler)] {
        return Work([kept, name, handler](std::stop_token stop) {
            std::lock_guard hold(kept->mutex);
            for (;;) {
                auto received = kept->subscription.recv(stop);
                if (auto* event = std::get_if<0>(&received)) {
                    handler(*event);
                } else if (const auto* lag = std::get_if<Lagged>(&received)) {
                    log_lost_events(name, lag->skipped);
                } else {
                    return;  // the channel closed, or the program is quitting
                }
            }
        });
    };
}

// Starts the forwarder under the supervisor and returns at once.
template <class Event>
void spawn_event_forwarder(Supervisor& supervisor, std::string name, BroadcastReceiver<Event> subscription,
                           EventHandler<Event> handler) {
    auto work = event_forwarder_work(name, std::move(subscription), std::move(handler));
    supervisor.spawn(std::move(name), std::move(work));
}

}  // namespace vostrel::tasks
