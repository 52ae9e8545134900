#include "tools/ea-sim/sim_config.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vostrel::ea_sim {
namespace {

// Files the tests pretend to have.
FileReader files(std::map<std::string, std::string> contents) {
    return [contents = std::move(contents)](const std::filesystem::path& path) -> Result<std::string> {
        const auto it = contents.find(path.string());
        if (it == contents.end()) return fail("NOT_FOUND", "No such file or directory (os error 2)");
        return it->second;
    };
}

Result<SimConfig> build(std::vector<std::string_view> args, std::map<std::string, std::string> contents = {}) {
    return build_config(args, files(std::move(contents)));
}

TEST(EaSimFaultRule, ReadsEveryFormOfTheSwitch) {
    struct Row {
        std::string spec;
        FaultRule rule;
    };
    const std::vector<Row> rows = {
        {"off-quotes", {FaultKind::OffQuotes, 0.0, "", 0}},
        {"stops-error:MODIFY", {FaultKind::StopsError, 0.0, "MODIFY", 0}},
        {"unknown-symbol:QUOTE@2", {FaultKind::UnknownSymbol, 0.0, "QUOTE", 2}},
        {"placed:ORDER@1", {FaultKind::Placed, 0.0, "ORDER", 1}},
        {"partial", {FaultKind::Partial, 0.5, "", 0}},
        {"partial=0.25:SELL", {FaultKind::Partial, 0.25, "SELL", 0}},
        {"count-mismatch=-1:SNAPSHOT", {FaultKind::CountMismatch, -1.0, "SNAPSHOT", 0}},
        {"hold", {FaultKind::Hold, 30.0, "", 0}},
        {"hold=45:BUY@3", {FaultKind::Hold, 45.0, "BUY", 3}},
        {"drop:ACCOUNT", {FaultKind::Drop, 0.0, "ACCOUNT", 0}},
        {"unset-stop", {FaultKind::UnsetStop, 0.0, "", 0}},
        {"unset-stop=130:ORDER@1", {FaultKind::UnsetStop, 130.0, "ORDER", 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.spec);
        const auto rule = parse_fault_rule(row.spec);
        ASSERT_TRUE(rule) << rule.error().message;
        EXPECT_EQ(*rule, row.rule);
    }
}

TEST(EaSimFaultRule, RefusesSwitchesThatMeanNothing) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"slow", "`slow` names no fault the simulator knows."},
        {"drop=3", "The fault drop takes no value."},
        {"partial=1", "The fault partial cannot take the value `1`."},
        {"partial=0", "The fault partial cannot take the value `0`."},
        {"count-mismatch=0", "The fault count-mismatch cannot take the value `0`."},
        {"hold=-2", "The fault hold cannot take the value `-2`."},
        {"unset-stop=0", "The fault unset-stop cannot take the value `0`."},
        {"unset-stop:MODIFY", "The fault unset-stop cannot apply to `MODIFY`."},
        {"off-quotes:QUOTE", "The fault off-quotes cannot apply to `QUOTE`."},
        {"count-mismatch:ACCOUNT", "The fault count-mismatch cannot apply to `ACCOUNT`."},
        {"drop:NOPE", "The fault drop cannot apply to `NOPE`."},
        {"drop@0", "The fault drop needs a count of 1 or more after @, not `0`."},
        {"drop@", "The fault drop needs a count of 1 or more after @, not ``."},
    };
    for (const auto& [spec, message] : rows) {
        SCOPED_TRACE(spec);
        const auto rule = parse_fault_rule(spec);
        ASSERT_FALSE(rule);
        EXPECT_EQ(rule.error().message, message);
    }
}

TEST(EaSimFaultPlan, UsesEachRuleOnTheCommandsItFitsAndOnlyAsOftenAsAllowed) {
    FaultPlan plan({*parse_fault_rule("off-quotes@1"), *parse_fault_rule("partial=0.5:SELL"),
                    *parse_fault_rule("hold=5:SNAPSHOT@2"), *parse_fault_rule("unknown-symbol:HISTORY")});

    // Orders meet the order faults in turn: the limited one first, then the SELL one.
    EXPECT_FALSE(plan.take(FaultGroup::Outcome, "ACCOUNT", false));
    EXPECT_EQ(plan.take(FaultGroup::Outcome, "BUY", true)->kind, FaultKind::OffQuotes);
    EXPECT_FALSE(plan.take(FaultGroup::Outcome, "BUY", true));
    EXPECT_EQ(plan.take(FaultGroup::Outcome, "SELL", true)->kind, FaultKind::Partial);
    EXPECT_EQ(plan.take(FaultGroup::Outcome, "SELL", true)->kind, FaultKind::Partial);

    // A delivery fault is taken apart from the outcome faults.
    EXPECT_EQ(plan.take(FaultGroup::Delivery, "SNAPSHOT", true)->value, 5.0);
    EXPECT_TRUE(plan.take(FaultGroup::Delivery, "SNAPSHOT", true));
    EXPECT_FALSE(plan.take(FaultGroup::Delivery, "SNAPSHOT", true));

    // An unknown symbol needs a symbol: a history of every symbol is left alone.
    EXPECT_FALSE(plan.take(FaultGroup::Outcome, "HISTORY", false));
    EXPECT_EQ(plan.take(FaultGroup::Outcome, "HISTORY", true)->kind, FaultKind::UnknownSymbol);
}

TEST(EaSimTimedEvent, ReadsEveryEvent) {
    EXPECT_EQ(*parse_timed_event("30:stop-polling"), (TimedEvent{30000, TimedEvent::Kind::StopPolling, "", "", 0.0}));
    EXPECT_EQ(*parse_timed_event("0:resume-polling"), (TimedEvent{0, TimedEvent::Kind::ResumePolling, "", "", 0.0}));
    EXPECT_EQ(*parse_timed_event("45:login=7654321"), (TimedEvent{45000, TimedEvent::Kind::Login, "7654321", "", 0.0}));
    EXPECT_EQ(*parse_timed_event("12:move=EURUSD:-0.003"),
              (TimedEvent{12000, TimedEvent::Kind::Move, "", "EURUSD", -0.003}));
    for (const std::string_view bad :
         {"stop-polling", "x:stop-polling", "-1:stop-polling", "5:sleep", "5:login=12a", "5:login=",
          "5:login=123456789012345678901", "5:move=EURUSD", "5:move=:0.1", "5:move=EURUSD:0", "5:move=EURUSD:x"}) {
        EXPECT_FALSE(parse_timed_event(bad)) << bad;
    }
}

TEST(EaSimConfig, CommandLineFillsTheDefaults) {
    const auto config = build({"--bridge", "http://127.0.0.1:18080", "--key", "k-123", "--login", "555",
                               "--platform", "mt4", "--equity", "2500.5", "--fault", "drop@1", "--at",
                               "10:stop-polling", "--wrong-key", "--repeat-frames", "2"});
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(config->bridge_url, "http://127.0.0.1:18080");
    EXPECT_EQ(config->key, "k-123");
    EXPECT_EQ(config->login, "555");
    EXPECT_EQ(config->platform, "MT4");
    EXPECT_EQ(config->equity, 2500.5);
    EXPECT_EQ(config->server, "Vostrel-Sim");
    EXPECT_EQ(config->key_fault, KeyFault::Wrong);
    EXPECT_EQ(config->repeat_frames, 2u);
    ASSERT_EQ(config->faults.size(), 1u);
    ASSERT_EQ(config->events.size(), 1u);
}

TEST(EaSimConfig, CommandLineOverridesTheScenarioAndListsAddUp) {
    const std::string scenario = R"({
        "bridge": "http://127.0.0.1:1",
        "key": "from-file",
        "login": "111",
        "server": "File-Server",
        "equity": 5000,
        "outdated": true,
        "faults": ["placed@1", "hold=5"],
        "events": ["60:login=222"]
    })";
    const auto config = build({"--scenario", "demo.json", "--login", "333", "--fault", "drop:ACCOUNT"},
                              {{"demo.json", scenario}});
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(config->bridge_url, "http://127.0.0.1:1");
    EXPECT_EQ(config->key, "from-file");
    EXPECT_EQ(config->login, "333");
    EXPECT_EQ(config->server, "File-Server");
    EXPECT_EQ(config->equity, 5000.0);
    EXPECT_TRUE(config->outdated);
    EXPECT_EQ(config->faults.size(), 3u);
    ASSERT_EQ(config->events.size(), 1u);
    EXPECT_EQ(config->events[0].login, "222");
}

TEST(EaSimConfig, RefusesBadInputWithASentence) {
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> rows = {
        {{"--key", "k"}, "Say where the bridge listens: --bridge http://127.0.0.1:PORT."},
        {{"--bridge", "http://127.0.0.1:80"}, "Give the bridge API key with --key (or test an empty key with --empty-key)."},
        {{"--bridge", "https://127.0.0.1:80", "--key", "k"},
         "`https://127.0.0.1:80` is not a bridge address: write http://HOST:PORT, for example http://127.0.0.1:8080."},
        {{"--bridge", "http://127.0.0.1:70000", "--key", "k"},
         "`http://127.0.0.1:70000` is not a bridge address: write http://HOST:PORT, for example http://127.0.0.1:8080."},
        {{"--bridge", "http://h:1", "--key", "k", "--login", "12a"}, "--login `12a`: a login is 1 to 20 digits"},
        {{"--bridge", "http://h:1", "--key", "k", "--platform", "mt6"}, "--platform `mt6`: the platform is mt4 or mt5"},
        {{"--bridge", "http://h:1", "--key", "k", "--equity", "-5"}, "--equity `-5`: the equity is a positive amount"},
        {{"--bridge", "http://h:1", "--key", "k", "--equity"}, "--equity needs a value."},
        {{"--bridge", "http://h:1", "--key", "k", "--currency", "CHF"},
         "--currency `CHF`: the simulated feed values accounts in USD, EUR, GBP or JPY"},
        {{"--bridge", "http://h:1", "--key", "k", "--speed", "2"}, "--speed is not an option of vostrel-ea-sim."},
        {{"--bridge", "http://h:1", "--key", "k", "extra"}, "`extra` is not an option; see --help."},
        {{"--scenario", "missing.json"},
         "Cannot read the scenario missing.json: No such file or directory (os error 2)"},
    };
    for (const auto& [args, message] : rows) {
        SCOPED_TRACE(message);
        const auto config = build(args);
        ASSERT_FALSE(config);
        EXPECT_EQ(config.error().message, message);
    }

    const auto broken = build({"--scenario", "bad.json"}, {{"bad.json", R"({"login": 5})"}});
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().message.starts_with("The scenario file is not valid: ")) << broken.error().message;

    const auto help = build({"--help"});
    ASSERT_FALSE(help);
    EXPECT_EQ(help.error().code, "HELP");
}

TEST(EaSimConfig, EmptyKeyNeedsNoKey) {
    const auto config = build({"--bridge", "http://127.0.0.1:9", "--empty-key"});
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(config->key_fault, KeyFault::Empty);
}

}  // namespace
}  // namespace vostrel::ea_sim
