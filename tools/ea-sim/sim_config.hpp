#pragma once
// The simulator's settings: built-in defaults, then a scenario file, then
// the command line, each overriding the one before. Faults and timed events
// from the file and the command line add up.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "tools/ea-sim/fault_plan.hpp"
#include "tools/ea-sim/timed_event.hpp"

namespace vostrel::ea_sim {

enum class KeyFault { None, Wrong, Empty };

struct SimConfig {
    std::string bridge_url;
    std::string key;
    std::string login = "10001";
    std::string server = "Vostrel-Sim";
    std::string platform = "MT5";
    double equity = 10000.0;
    std::string currency = "USD";
    std::string chart = "EURUSD-H1";
    std::string version = "3.05";
    std::uint64_t seed = 1;
    std::uint32_t poll_seconds = 1;
    KeyFault key_fault = KeyFault::None;
    bool outdated = false;
    std::uint32_t repeat_frames = 0;
    std::vector<FaultRule> faults;
    std::vector<TimedEvent> events;
};

inline constexpr std::string_view kUsage =
    "usage: vostrel-ea-sim --bridge http://127.0.0.1:PORT --key KEY [options]\n"
    "  --login N             MetaTrader login (default 10001)\n"
    "  --server S            trade server name (default Vostrel-Sim)\n"
    "  --platform mt4|mt5    terminal platform (default mt5)\n"
    "  --equity X            starting balance and equity (default 10000)\n"
    "  --currency C          account currency: USD, EUR, GBP or JPY (default USD)\n"
    "  --chart C             chart the Expert Advisor runs on (default EURUSD-H1)\n"
    "  --version V           Expert Advisor version (default 3.05)\n"
    "  --seed N              seed of the price feed (default 1)\n"
    "  --poll-seconds N      seconds between polls (default 1)\n"
    "  --scenario FILE       JSON file with any of these settings; the command line wins\n"
    "faults:\n"
    "  --wrong-key           greet and open with a wrong key\n"
    "  --empty-key           greet with an empty proof and open with an empty key\n"
    "  --outdated            poll /next as an Expert Advisor older than v3\n"
    "  --repeat-frames N     send the first N frames twice\n"
    "  --fault SPEC          NAME[=VALUE][:COMMAND][@COUNT], NAME one of off-quotes,\n"
    "                        stops-error, unset-stop[=CODE], unknown-symbol, placed,\n"
    "                        partial[=SHARE],\n"
    "                        count-mismatch[=N], hold[=SECONDS], drop\n"
    "  --at SECONDS:EVENT    EVENT one of stop-polling, resume-polling, login=N,\n"
    "                        move=SYMBOL:DELTA (the bid jumps by DELTA)\n";

using FileReader = std::function<Result<std::string>(const std::filesystem::path&)>;

// `args` without the program name. Fails with a sentence naming the first
// problem; --help fails with the usage text as its sentence and code "HELP".
Result<SimConfig> build_config(std::span<const std::string_view> args, const FileReader& read_file);

// Scenario file: a JSON object whose keys are the long options without the
// dashes ("bridge", "key", "login", "equity", "wrong_key", "repeat_frames",
// ...), "faults" and "events" being lists of the same texts as --fault and --at.
Result<void> apply_scenario(SimConfig& config, std::string_view json_text);

}  // namespace vostrel::ea_sim
