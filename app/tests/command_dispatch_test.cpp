#include "app/command_dispatcher.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/fault.hpp"
#include "core/command_args.hpp"
#include "core/log.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Generous bound for waits that only fail when the code under test is broken.
constexpr auto kBound = 10s;

class CapturedLog : public log::Sink {
public:
    void write(const log::Record& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
    }
    std::vector<log::Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<log::Record> records_;
};

// Something tests can open once and wait on from any thread.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, kBound, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

struct Answer {
    std::future<Result<AnswerJson>> result;
    std::shared_ptr<std::atomic<int>> times = std::make_shared<std::atomic<int>>(0);
};

class CommandDispatchTest : public testing::Test {
protected:
    void SetUp() override { previous_ = log::install_sink(log_); }
    void TearDown() override {
        executor_.stop();
        log::install_sink(previous_);
    }

    Answer call(std::string label, std::string cmd, json args = json::object()) {
        auto promise = std::make_shared<std::promise<Result<AnswerJson>>>();
        Answer answer{promise->get_future()};
        dispatcher_.dispatch(CommandCall{std::move(label), std::move(cmd), std::move(args),
                                         [promise, times = answer.times](Result<AnswerJson> r) {
                                             if (times->fetch_add(1) == 0) promise->set_value(std::move(r));
                                         }});
        return answer;
    }

    static Result<AnswerJson> await(Answer& answer) {
        if (answer.result.wait_for(kBound) != std::future_status::ready) {
            return fail("test: no answer arrived");
        }
        return answer.result.get();
    }

    std::shared_ptr<CapturedLog> log_ = std::make_shared<CapturedLog>();
    std::shared_ptr<log::Sink> previous_;
    CommandExecutor executor_;
    CommandDispatcher dispatcher_{executor_};
};

// Answer as text: the JSON result, or "error: <sentence>".
std::string text(const Result<AnswerJson>& r) { return r ? r->dump() : "error: " + r.error().message; }

TEST_F(CommandDispatchTest, AllowListNameMatchAndArguments) {
    std::atomic<int> bodies{0};
    dispatcher_.register_handler("get_status", [&](const CommandContext& ctx, const json&) -> Result<json> {
        ++bodies;
        return json{{"label", ctx.label}, {"cmd", ctx.command}};
    });
    dispatcher_.register_handler("companion_ask", [&](const CommandContext& ctx, const json& args) -> Result<json> {
        ++bodies;
        return json{{"label", ctx.label}, {"args", args}};
    });
    dispatcher_.register_handler("place_order", [&](const CommandContext& ctx, const json& payload) -> Result<json> {
        const ArgsReader args(ctx.command, payload);
        const auto sl_points = args.required<double>("slPoints");
        if (!sl_points) return std::unexpected(sl_points.error());
        const auto note = args.optional<std::string>("note");
        if (!note) return std::unexpected(note.error());
        ++bodies;
        return fail("APPROACH_STALE: The approach changed; pick it again.");
    });

    struct Row {
        std::string label, cmd;
        json args;
        std::string answer;
        std::string warning;  // the one log line expected, empty for none
        bool body_runs;
    };
    const std::vector<Row> rows{
        {"main", "get_status", json::object(), R"({"cmd":"get_status","label":"main"})", "", true},
        {"main", "place_order", {{"slPoints", 20}}, "error: APPROACH_STALE: The approach changed; pick it again.", "", true},
        {"companion", "companion_ask", {{"text", "hi"}, {"extra", 1}},
         R"({"args":{"extra":1,"text":"hi"},"label":"companion"})", "", true},
        {"companion", "place_order", {{"slPoints", 20}}, "error: place_order is not available in this window",
         "refused place_order from the companion window: not one of its commands", false},
        {"companion", "no_such_command", json::object(), "error: no_such_command is not available in this window",
         "refused no_such_command from the companion window: not one of its commands", false},
        {"companion", "Companion_ask", json::object(), "error: Companion_ask is not available in this window",
         "refused Companion_ask from the companion window: not one of its commands", false},
        {"settings", "get_status", json::object(), "error: get_status is not available in this window",
         "refused get_status from the settings window: not one of its commands", false},
        {"Main", "get_status", json::object(), "error: get_status is not available in this window",
         "refused get_status from the Main window: not one of its commands", false},
        // Arguments: the first bad one ends the call before the body runs; extra keys are ignored.
        {"main", "place_order", json::object(),
         "error: invalid args `slPoints` for command `place_order`: command place_order missing required key slPoints",
         "", false},
        {"main", "place_order", {{"slPoints", nullptr}},
         "error: invalid args `slPoints` for command `place_order`: invalid type: null, expected f64", "", false},
        {"main", "place_order", {{"slPoints", "20"}},
         R"(error: invalid args `slPoints` for command `place_order`: invalid type: string "20", expected f64)", "",
         false},
        {"main", "place_order", {{"slPoints", 20}, {"note", 7}},
         "error: invalid args `note` for command `place_order`: invalid type: integer `7`, expected a string", "",
         false},
        {"main", "place_order", {{"slPoints", 20}, {"note", nullptr}, {"unknown", true}},
         "error: APPROACH_STALE: The approach changed; pick it again.", "", true},
        {"main", "PLACE_ORDER", json::object(), "error: Command PLACE_ORDER not found", "", false},
        {"main", "no_such_command", json::object(), "error: Command no_such_command not found", "", false},
        {"main", " get_status", json::object(), "error: Command  get_status not found", "", false},
        // In the catalogue but nobody handles it yet: answered as an unknown name.
        {"main", "quit_app", json::object(), "error: Command quit_app not found", "", false},
        {"companion", "companion_hush", json::object(), "error: Command companion_hush not found", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label + " " + row.cmd);
        const int bodies_before = bodies.load();
        const std::size_t log_before = log_->records().size();
        Answer answer = call(row.label, row.cmd, row.args);
        EXPECT_EQ(text(await(answer)), row.answer);
        EXPECT_EQ(answer.times->load(), 1);
        EXPECT_EQ(bodies.load() - bodies_before, row.body_runs ? 1 : 0);
        const auto records = log_->records();
        std::vector<std::string> added;
        for (std::size_t i = log_before; i < records.size(); ++i) added.push_back(records[i].message);
        if (row.warning.empty()) {
            EXPECT_TRUE(added.empty());
        } else {
            ASSERT_EQ(added.size(), 1u);
            EXPECT_EQ(added[0], row.warning);
            EXPECT_EQ(records.back().level, log::Level::warn);
            EXPECT_EQ(records.back().target, "vostrel_desktop_lib");
        }
    }
}

TEST_F(CommandDispatchTest, SynchronousCommandsRunOneAtATimeInArrivalOrder) {
    std::vector<int> order;  // touched only by handlers, so only safe if they never overlap
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    Gate release;
    std::atomic<bool> released_in_time{true};
    dispatcher_.register_handler("get_status", [&](const CommandContext&, const json& args) -> Result<json> {
        if (running.fetch_add(1) != 0) overlapped = true;
        const int n = args.at("n").get<int>();
        if (n == 0 && !release.wait()) released_in_time = false;
        order.push_back(n);
        running.fetch_sub(1);
        return n;
    });

    constexpr int kCalls = 40;
    std::vector<Answer> answers;
    for (int n = 0; n < kCalls; ++n) answers.push_back(call("main", "get_status", {{"n", n}}));
    // Every dispatch returned although the first handler is still held: the
    // caller's thread never runs command work.
    release.open();
    for (int n = 0; n < kCalls; ++n) EXPECT_EQ(text(await(answers[n])), std::to_string(n));
    EXPECT_TRUE(released_in_time);
    EXPECT_FALSE(overlapped);
    std::vector<int> expected(kCalls);
    for (int n = 0; n < kCalls; ++n) expected[n] = n;
    EXPECT_EQ(order, expected);
}

TEST_F(CommandDispatchTest, AsynchronousCallsOverlapAndNeverHoldUpSynchronousOnes) {
    // Each call waits until all of them have started: only possible if they run at once,
    // beyond the pool's warm size.
    constexpr int kAsync = 6;
    std::mutex mutex;
    std::condition_variable cv;
    int started = 0;
    Gate release_async;
    dispatcher_.register_handler("companion_ask", [&](const CommandContext&, const json&) -> Result<json> {
        std::unique_lock lock(mutex);
        ++started;
        cv.notify_all();
        if (!cv.wait_for(lock, kBound, [&] { return started == kAsync; })) return fail("alone");
        lock.unlock();
        if (!release_async.wait()) return fail("never released");
        return "together";
    });
    dispatcher_.register_handler("get_status", [](const CommandContext&, const json&) -> Result<json> {
        return "quick";
    });

    std::vector<Answer> slow;
    for (int i = 0; i < kAsync; ++i) slow.push_back(call("main", "companion_ask"));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, kBound, [&] { return started == kAsync; }));
    }
    // Every asynchronous call is still waiting; the synchronous one answers anyway.
    Answer quick = call("main", "get_status");
    EXPECT_EQ(text(await(quick)), R"("quick")");
    for (Answer& a : slow) EXPECT_NE(a.result.wait_for(0s), std::future_status::ready);
    release_async.open();
    for (Answer& a : slow) EXPECT_EQ(text(await(a)), R"("together")");
}

TEST_F(CommandDispatchTest, AHandlerThatThrowsAnswersASentenceAndLogsTheCause) {
    dispatcher_.register_handler("get_status", [](const CommandContext&, const json&) -> Result<json> {
        throw std::runtime_error("ledger index out of range");
    });
    dispatcher_.register_handler("companion_ask", [](const CommandContext&, const json&) -> Result<json> {
        throw 42;
    });
    Answer sync_answer = call("main", "get_status");
    Answer async_answer = call("companion", "companion_ask");
    EXPECT_EQ(text(await(sync_answer)), "error: Internal error in get_status; the details are in the log.");
    EXPECT_EQ(text(await(async_answer)), "error: Internal error in companion_ask; the details are in the log.");

    const auto records = log_->records();
    ASSERT_EQ(records.size(), 2u);
    std::vector<std::string> messages{records[0].message, records[1].message};
    std::ranges::sort(messages);
    EXPECT_EQ(messages[0], "command companion_ask failed with an unknown exception");
    EXPECT_EQ(messages[1], "command get_status failed with an exception: ledger index out of range");
    EXPECT_EQ(records[0].level, log::Level::error);

    // The executor survives: the next call is served.
    dispatcher_.register_handler("lead_busy", [](const CommandContext&, const json&) -> Result<json> {
        return false;
    });
    Answer next = call("main", "lead_busy");
    EXPECT_EQ(text(await(next)), "false");
}

TEST_F(CommandDispatchTest, QuittingWakesRunningWorkAndStillAnswersEveryCall) {
    std::promise<void> first_started;
    dispatcher_.register_handler("get_status", [&](const CommandContext& ctx, const json&) -> Result<json> {
        first_started.set_value();
        std::mutex mutex;
        std::condition_variable_any cv;
        std::unique_lock lock(mutex);
        cv.wait(lock, ctx.stop, [] { return false; });
        return fail("stopped while waiting");
    });
    dispatcher_.register_handler("lead_busy", [](const CommandContext&, const json&) -> Result<json> {
        return false;
    });
    Answer running = call("main", "get_status");
    ASSERT_EQ(first_started.get_future().wait_for(kBound), std::future_status::ready);
    Answer queued = call("main", "lead_busy");

    executor_.stop();
    EXPECT_EQ(text(await(running)), "error: stopped while waiting");
    EXPECT_EQ(text(await(queued)), "error: lead_busy did not run because Vostrel is closing.");
    Answer late = call("main", "lead_busy");
    EXPECT_EQ(text(await(late)), "error: lead_busy did not run because Vostrel is closing.");
    EXPECT_EQ(late.times->load(), 1);
}

TEST_F(CommandDispatchTest, RegisteringOutsideTheCatalogueOrTwiceIsAProgrammingError) {
    auto handler = [](const CommandContext&, const json&) -> Result<json> { return nullptr; };
    EXPECT_THROW(dispatcher_.register_handler("get_app_version", handler), Fault);
    EXPECT_THROW(dispatcher_.register_handler("Get_status", handler), Fault);
    EXPECT_THROW(dispatcher_.register_handler("get_status", CommandHandler{}), Fault);
    using SortedHandler = std::function<Result<json>(const CommandContext&, const json&)>;
    EXPECT_THROW(dispatcher_.register_handler("get_status", SortedHandler{}), Fault);
    dispatcher_.register_handler("get_status", handler);
    EXPECT_THROW(dispatcher_.register_handler("get_status", handler), Fault);
}

TEST_F(CommandDispatchTest, AnswersKeepTheKeyOrderTheHandlerBuilt) {
    dispatcher_.register_handler("get_status", [](const CommandContext&, const json&) -> Result<AnswerJson> {
        return AnswerJson{{"zeta", 1}, {"alpha", {{"y", 2}, {"b", 3}}}};
    });
    // A handler answering sorted JSON still registers; its answer stays sorted.
    dispatcher_.register_handler("lead_busy", [](const CommandContext&, const json&) -> Result<json> {
        return json{{"zeta", 1}, {"alpha", 2}};
    });
    dispatcher_.register_handler("list_proposals", [](const CommandContext&, const json&) -> Result<json> {
        return fail("CODE", "It failed.");
    });
    Answer ordered = call("main", "get_status");
    Answer sorted = call("main", "lead_busy");
    Answer failed = call("main", "list_proposals");
    EXPECT_EQ(text(await(ordered)), R"({"zeta":1,"alpha":{"y":2,"b":3}})");
    EXPECT_EQ(text(await(sorted)), R"({"alpha":2,"zeta":1})");
    const auto error = await(failed);
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error().code, "CODE");
    EXPECT_EQ(error.error().message, "It failed.");
}

TEST(CommandExecutor, PoolStopsGrowingAtItsBound) {
    CommandExecutor executor(CommandExecutor::Limits{.max_async_workers = 2,
                                                     .warm_async_workers = 1,
                                                     .idle_retire_after = std::chrono::minutes(1)});
    Gate release;
    std::atomic<int> done{0};
    std::promise<void> all_done;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(executor.run_async([&](std::stop_token) {
            release.wait();
            if (++done == 5) all_done.set_value();
        }));
    }
    EXPECT_EQ(executor.async_worker_count(), 2u);
    release.open();
    EXPECT_EQ(all_done.get_future().wait_for(kBound), std::future_status::ready);
}

}  // namespace
}  // namespace vostrel::app
