#include "tools/ea-sim/sim_config.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/json_schema.hpp"
#include "core/number_text.hpp"
#include "tools/ea-sim/bridge_transport.hpp"
#include "tools/ea-sim/symbols.hpp"

namespace vostrel::ea_sim {

namespace {

struct ScenarioDoc {
    std::optional<std::string> bridge;
    std::optional<std::string> key;
    std::optional<std::string> login;
    std::optional<std::string> server;
    std::optional<std::string> platform;
    std::optional<double> equity;
    std::optional<std::string> currency;
    std::optional<std::string> chart;
    std::optional<std::string> version;
    std::optional<std::uint64_t> seed;
    std::optional<std::uint32_t> poll_seconds;
    std::optional<bool> wrong_key;
    std::optional<bool> empty_key;
    std::optional<bool> outdated;
    std::optional<std::uint32_t> repeat_frames;
    std::vector<std::string> faults;
    std::vector<std::string> events;
};

bool has_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == '|';
    });
}

// Positions are valued through the feed's currency pairs, so an account
// currency must be one of them.
bool feed_converts(std::string_view currency) {
    const auto symbols = standard_symbols();
    return std::any_of(symbols.begin(), symbols.end(), [currency](const SymbolSpec& symbol) {
        return symbol.calc == "FOREX" && (symbol.base == currency || symbol.profit_ccy == currency);
    });
}

// Each setter checks one value the way the terminal would hold it.
Result<void> set_value(SimConfig& config, std::string_view name, std::string_view value) {
    const auto invalid = [&](std::string_view why) {
        return fail(fmt::format("--{} `{}`: {}", name, value, why));
    };
    if (name == "bridge") {
        if (auto address = parse_bridge_url(value); !address) return std::unexpected(address.error());
        config.bridge_url = std::string(value);
    } else if (name == "key") {
        if (value.empty() || has_control(value)) return invalid("the key must be a non-empty line of text");
        config.key = std::string(value);
    } else if (name == "login") {
        if (!is_login(value)) return invalid("a login is 1 to 20 digits");
        config.login = std::string(value);
    } else if (name == "server") {
        if (value.empty() || value.size() > 80 || has_control(value)) {
            return invalid("a server name is 1 to 80 characters without control characters");
        }
        config.server = std::string(value);
    } else if (name == "platform") {
        std::string upper(value);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        if (upper != "MT4" && upper != "MT5") return invalid("the platform is mt4 or mt5");
        config.platform = upper;
    } else if (name == "equity") {
        const auto equity = parse_wire_decimal(value);
        if (!equity || !std::isfinite(*equity) || *equity <= 0.0 || *equity > 1e12) {
            return invalid("the equity is a positive amount");
        }
        config.equity = *equity;
    } else if (name == "currency") {
        if (!feed_converts(value)) return invalid("the simulated feed values accounts in USD, EUR, GBP or JPY");
        config.currency = std::string(value);
    } else if (name == "chart") {
        if (value.empty() || value.size() > 64 || has_control(value)) return invalid("a chart is a short name");
        config.chart = std::string(value);
    } else if (name == "version") {
        if (value.empty() || value.size() > 16 || has_control(value)) return invalid("a version is a short text");
        config.version = std::string(value);
    } else if (name == "seed") {
        const auto seed = parse_wire_integer(value);
        if (!seed || *seed < 0 || value.starts_with('+')) return invalid("a seed is a whole number of 0 or more");
        config.seed = static_cast<std::uint64_t>(*seed);
    } else if (name == "poll-seconds") {
        const auto seconds = parse_wire_integer(value);
        if (!seconds || *seconds < 1 || *seconds > 60) return invalid("polls come every 1 to 60 seconds");
        config.poll_seconds = static_cast<std::uint32_t>(*seconds);
    } else if (name == "repeat-frames") {
        const auto count = parse_wire_integer(value);
        if (!count || *count < 0 || *count > 1000000) return invalid("a count of frames is 0 or more");
        config.repeat_frames = static_cast<std::uint32_t>(*count);
    } else if (name == "fault") {
        auto rule = parse_fault_rule(value);
        if (!rule) return std::unexpected(rule.error());
        config.faults.push_back(std::move(*rule));
    } else if (name == "at") {
        auto event = parse_timed_event(value);
        if (!event) return std::unexpected(event.error());
        config.events.push_back(std::move(*event));
    } else {
        return fail(fmt::format("--{} is not an option of vostrel-ea-sim.", name));
    }
    return {};
}

Result<void> set_flag(SimConfig& config, std::string_view name) {
    if (name == "wrong-key") {
        config.key_fault = KeyFault::Wrong;
    } else if (name == "empty-key") {
        config.key_fault = KeyFault::Empty;
    } else if (name == "outdated") {
        config.outdated = true;
    } else {
        return fail(fmt::format("--{} is not an option of vostrel-ea-sim.", name));
    }
    return {};
}

bool is_flag(std::string_view name) {
    return name == "wrong-key" || name == "empty-key" || name == "outdated" || name == "help";
}

Result<void> set_text(SimConfig& config, std::string_view name, const std::optional<std::string>& value) {
    if (!value) return {};
    return set_value(config, name, *value);
}

}  // namespace

}  // namespace vostrel::ea_sim

namespace vostrel::json {

template <>
struct Schema<ea_sim::ScenarioDoc> {
    using Doc = ea_sim::ScenarioDoc;
    static constexpr std::string_view name = "Scenario";
    static constexpr auto fields = std::tuple{
        field("bridge", &Doc::bridge),
        field("key", &Doc::key),
        field("login", &Doc::login),
        field("server", &Doc::server),
        field("platform", &Doc::platform),
        field("equity", &Doc::equity),
        field("currency", &Doc::currency),
        field("chart", &Doc::chart),
        field("version", &Doc::version),
        field("seed", &Doc::seed),
        field("poll_seconds", &Doc::poll_seconds),
        field("wrong_key", &Doc::wrong_key),
        field("empty_key", &Doc::empty_key),
        field("outdated", &Doc::outdated),
        field("repeat_frames", &Doc::repeat_frames),
        field("faults", &Doc::faults),
        field("events", &Doc::events),
    };
};

}  // namespace vostrel::json

namespace vostrel::ea_sim {

Result<void> apply_scenario(SimConfig& config, std::string_view json_text) {
    auto doc = json::read_text<ScenarioDoc>(json_text);
    if (!doc) return fail(fmt::format("The scenario file is not valid: {}", doc.error().message));

    for (const auto& [name, value] :
         {std::pair{"bridge", doc->bridge}, std::pair{"key", doc->key}, std::pair{"login", doc->login},
          std::pair{"server", doc->server}, std::pair{"platform", doc->platform},
          std::pair{"currency", doc->currency}, std::pair{"chart", doc->chart},
          std::pair{"version", doc->version}}) {
        if (auto set = set_text(config, name, value); !set) return set;
    }
    if (doc->equity) {
        if (auto set = set_value(config, "equity", wire_number(*doc->equity)); !set) return set;
    }
    if (doc->seed) config.seed = *doc->seed;
    if (doc->poll_seconds) {
        if (auto set = set_value(config, "poll-seconds", std::to_string(*doc->poll_seconds)); !set) return set;
    }
    if (doc->wrong_key.value_or(false)) config.key_fault = KeyFault::Wrong;
    if (doc->empty_key.value_or(false)) config.key_fault = KeyFault::Empty;
    if (doc->outdated) config.outdated = *doc->outdated;
    if (doc->repeat_frames) config.repeat_frames = *doc->repeat_frames;
    for (const auto& fault : doc->faults) {
        if (auto set = set_value(config, "fault", fault); !set) return set;
    }
    for (const auto& event : doc->events) {
        if (auto set = set_value(config, "at", event); !set) return set;
    }
    return {};
}

Result<SimConfig> build_config(std::span<const std::string_view> args, const FileReader& read_file) {
    SimConfig config;

    // The scenario goes first so that every other option overrides it.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--scenario") continue;
        if (i + 1 >= args.size()) return fail("--scenario needs a file name.");
        const auto text = read_file(std::filesystem::path(std::string(args[i + 1])));
        if (!text) return fail(fmt::format("Cannot read the scenario {}: {}", args[i + 1], text.error().message));
        if (auto applied = apply_scenario(config, *text); !applied) return std::unexpected(applied.error());
    }

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!arg.starts_with("--")) return fail(fmt::format("`{}` is not an option; see --help.", arg));
        const std::string_view name = arg.substr(2);
        if (name == "help") return fail("HELP", std::string(kUsage));
        if (is_flag(name)) {
            if (auto set = set_flag(config, name); !set) return std::unexpected(set.error());
            continue;
        }
        if (i + 1 >= args.size()) return fail(fmt::format("--{} needs a value.", name));
        const std::string_view value = args[++i];
        if (name == "scenario") continue;
        if (auto set = set_value(config, name, value); !set) return std::unexpected(set.error());
    }

    if (config.bridge_url.empty()) return fail("Say where the bridge listens: --bridge http://127.0.0.1:PORT.");
    if (config.key.empty() && config.key_fault != KeyFault::Empty) {
        return fail("Give the bridge API key with --key (or test an empty key with --empty-key).");
    }
    return config;
}

}  // namespace vostrel::ea_sim
