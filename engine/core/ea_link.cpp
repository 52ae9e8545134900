#include "engine/core/ea_link.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "core/log.hpp"
#include "core/text_unicode.hpp"
#include "engine/bridge/refusal.hpp"
#include "engine/core/command_rows.hpp"

namespace vostrel::engine {
namespace {

constexpr std::size_t kRefusalTextLimit = 24;
constexpr auto kInstanceMemory = std::chrono::seconds(60);

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_chart_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x80 && std::isalnum(u) != 0) || c == '#' || c == '-' || c == '.' || c == '_';
}

template <class Keep>
std::string keep_only(std::string_view text, Keep keep) {
    std::string out;
    for (const char c : text) {
        if (out.size() == kRefusalTextLimit) break;
        if (keep(c)) out.push_back(c);
    }
    return out;
}

Instant::duration age_of(Instant at, Instant now) { return std::max(now - at, Instant::duration::zero()); }

std::uint64_t whole_ms(Instant::duration age) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(age).count());
}

// Under the queue lock: the next command to hand out, marked dispatched.
struct HandOut {
    std::string id;
    std::string wire;
    bool trading = false;
};

std::optional<HandOut> take_next(Engine& engine, queue::Inner& inner, std::string_view account) {
    const Instant now = engine.monotonic_now();
    while (!inner.pending_ids.empty()) {
        std::string id = std::move(inner.pending_ids.front());
        inner.pending_ids.pop_front();
        auto found = inner.entries.find(id);
        if (found == inner.entries.end()) continue;
        queue::QueueEntry& entry = found->second;
        // Too old: never sent; the waiter reports the expiry at its deadline.
        if (age_of(entry.enqueued_at, now) > entry.pickup) continue;
        if (entry.account && *entry.account != account) {
            entry.account_changed = true;
            entry.waiter.reset();  // wakes the waiter at once, without a value
            continue;
        }
        entry.dispatched = true;
        return HandOut{std::move(id), entry.wire, entry.trading};
    }
    return std::nullopt;
}

// The hand-out could not be recorded: the command goes back to the front,
// untouched, unless its waiter has settled it meanwhile.
void put_back(Engine& engine, const std::string& id) {
    auto inner = engine.command_queue.inner.lock();
    auto found = inner->entries.find(id);
    if (found == inner->entries.end()) return;
    found->second.dispatched = false;
    inner->pending_ids.push_front(id);
}

}  // namespace

std::string refused_account_text(std::string_view login) { return keep_only(login, is_ascii_digit); }

std::string refused_chart_text(std::string_view chart) { return keep_only(chart, is_chart_char); }

std::optional<std::string> next_command(Engine& engine, std::string_view account, std::string_view version,
                                        std::string_view chart, std::string_view platform) {
    {
        auto refusal = engine.last_refusal.lock();
        if (*refusal) {
            const EaRefused& refused = (*refusal)->second;
            if (refused.account == account && (refused.chart.empty() || refused.chart == chart)) refusal->reset();
        }
    }
    {
        EaSeen seen{engine.monotonic_now(),
                    version.empty() ? std::nullopt : std::optional<std::string>(version),
                    platform.empty() ? std::string("MT4") : text::to_upper(platform)};
        auto instances = engine.ea_instance_map.lock();
        (*instances)[EaInstanceKey(account, chart)] = std::move(seen);
    }
    {
        auto slot = engine.account_slot.lock();
        if (!*slot || slot->value().empty()) {
            if (!account.empty()) *slot = std::string(account);
        } else if (**slot != account) {
            return std::nullopt;
        }
    }
    {
        auto heartbeat = engine.last_heartbeat.lock();
        *heartbeat = Heartbeat{std::string(account), engine.monotonic_now()};
    }
    std::optional<HandOut> handed;
    {
        auto inner = engine.command_queue.inner.lock();
        handed = take_next(engine, *inner, account);
    }
    if (!handed) return std::nullopt;
    if (handed->trading) {
        Result<void> recorded;
        {
            auto db = engine.trading_db.lock();
            recorded = mark_command_dispatched(*db, handed->id, engine.wall_ms());
        }
        if (!recorded) {
            // Handing out a command the order log does not show as taken would
            // leave a restart unable to tell it was sent.
            log::error("vostrel_engine::engine",
                       "failed to record dispatch of {}: {}; it is not handed out and stays first in the queue",
                       handed->id, recorded.error().message);
            put_back(engine, handed->id);
            return std::nullopt;
        }
    }
    return "@" + handed->id + "|" + handed->wire;
}

void record_ea_refused(Engine& engine, std::optional<std::string_view> account,
                       std::optional<std::string_view> chart, std::optional<std::string_view> platform,
                       bool empty_key, bool outdated) {
    EaRefused refused{
        .account = refused_account_text(account.value_or("")),
        .platform = bridge::platform_text(platform),
        .chart = refused_chart_text(chart.value_or("")),
        .empty_key = empty_key,
        .outdated = outdated,
    };
    const Instant now = engine.monotonic_now();
    auto refusal = engine.last_refusal.lock();
    *refusal = std::make_pair(now, std::move(refused));
}

bool account_matches(Engine& engine, std::string_view account) {
    auto slot = engine.account_slot.lock();
    return !*slot || slot->value().empty() || **slot == account;
}

void set_heartbeat_account(Engine& engine, std::optional<std::string_view> account) {
    const std::string_view trimmed = account ? text::trim(*account) : std::string_view();
    {
        auto slot = engine.account_slot.lock();
        *slot = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
    }
    // The heartbeat stays held while the slot is compared (heartbeat before slot).
    auto heartbeat = engine.last_heartbeat.lock();
    if (*heartbeat && !account_matches(engine, (*heartbeat)->account)) heartbeat->reset();
}

std::vector<EaInstance> list_ea_instances(Engine& engine) {
    const std::optional<std::string> bound = status_slot_get(engine);
    const bool unbound = !bound || bound->empty();
    const Instant now = engine.monotonic_now();
    std::vector<EaInstance> list;
    {
        auto instances = engine.ea_instance_map.lock();
        std::erase_if(*instances, [&](const auto& item) {
            return std::chrono::duration_cast<std::chrono::seconds>(age_of(item.second.at, now)) >= kInstanceMemory;
        });
        for (const auto& [key, seen] : *instances) {
            list.push_back(EaInstance{
                .chart = key.second,
                .version = seen.version,
                .seen_ms_ago = whole_ms(age_of(seen.at, now)),
                .account = key.first,
                .platform = seen.platform,
                .active = unbound || key.first == *bound,
            });
        }
    }
    std::sort(list.begin(), list.end(), [](const EaInstance& a, const EaInstance& b) {
        if (a.active != b.active) return a.active;
        if (a.account != b.account) return a.account < b.account;
        return a.chart < b.chart;
    });
    return list;
}

std::optional<std::string> ea_chart_symbol(Engine& engine) {
    for (const EaInstance& instance : list_ea_instances(engine)) {
        if (!instance.active) continue;
        const auto dash = instance.chart.rfind('-');
        if (dash != std::string::npos && dash > 0) return instance.chart.substr(0, dash);
    }
    return std::nullopt;
}

}  // namespace vostrel::engine
