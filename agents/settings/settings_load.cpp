#include "agents/settings/settings_load.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "agents/settings/settings_save.hpp"
#include "agents/settings/settings_set_aside.hpp"
#include "core/crypto.hpp"
#include "core/durable_file.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/log.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::settings {
namespace {

// Why the file could not be read whole, and how much of it was kept.
struct Unreadable {
    std::string reason;
    std::uint64_t recovered = 0;
};

struct Intake {
    Settings settings;
    std::optional<Unreadable> unreadable;
};

Settings defaults_with_halt() {
    Settings settings = default_settings();
    settings.limits = halted_limits();
    return settings;
}

Intake read_settings_file(const std::filesystem::path& path) {
    auto text = file::read_file(path);
    if (!text) {
        if (text.error().code == file::not_found_code) return {default_settings(), std::nullopt};
        return {defaults_with_halt(), Unreadable{text.error().message}};
    }
    if (!text::is_valid_utf8(*text)) {
        return {defaults_with_halt(), Unreadable{"the file is not valid UTF-8 text"}};
    }
    auto whole = settings_from_text(*text);
    if (whole) return {std::move(*whole), std::nullopt};
    RescuedSettings rescued = rescue_settings(*text);
    return {std::move(rescued.settings), Unreadable{whole.error().message, rescued.recovered}};
}

// The default document as the rescue starts from it: its written form, with
// the bridge key added so that an older file's key can be recovered.
std::optional<json::Value> rescue_base() {
    auto base = json::parse_json(settings_text(default_settings()));
    if (!base || !base->is_object()) {
        log::error(log_target, "the default settings don't read back, so nothing can be rescued");
        return std::nullopt;
    }
    (*base)["api_key"] = "";
    return std::move(*base);
}

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos; }

// Where the bridge key came from at this start.
struct BridgeKey {
    bool made = false;               // nothing stored: a new key was made
    bool moved_to_store = false;     // an older file's key is now in the store
    bool stuck_in_document = false;  // an older file's key that the store did not take
};

// Takes the key from an older document (moving it into the store), from the
// store, or makes a new one. A store that cannot be read is never written:
// it may hold the real key, and a new one would lock the Expert Advisor out.
BridgeKey settle_bridge_key(Settings& settings, const secrets::SecretStore& store,
                            const secrets::SecretRead& stored) {
    BridgeKey outcome;
    if (!settings.api_key.empty()) {
        if (stored.is_unavailable()) {
            log::warn(log_target, "the bridge key of settings.json couldn't be moved to the secret store ({})",
                      stored.reason());
            outcome.stuck_in_document = true;
        } else if (auto kept = store.set(secrets::bridge_api_key, settings.api_key); !kept) {
            log::warn(log_target, "the bridge key of settings.json couldn't be moved to the secret store ({})",
                      kept.error().message);
            outcome.stuck_in_document = true;
        } else {
            outcome.moved_to_store = true;
        }
        return outcome;
    }
    if (stored.has_value()) {
        settings.api_key = stored.value();
    } else if (stored.is_missing()) {
        settings.api_key = new_bridge_key();
        outcome.made = true;
        if (auto kept = store.set(secrets::bridge_api_key, settings.api_key); !kept) {
            log::warn(log_target,
                      "the new bridge key couldn't be kept in the secret store ({}); it holds for this run only",
                      kept.error().message);
        }
    } else {
        log::warn(log_target,
                  "the bridge key couldn't be read from the secret store ({}); the Expert Advisor can't connect "
                  "until it can",
                  stored.reason());
    }
    return outcome;
}

// After a failed save a moved file goes back in place, so the next start
// meets it again instead of starting from the defaults without a halt.
void put_back(const std::filesystem::path& path, const SettingsReset& reset) {
    if (!reset.kept) return;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return;  // it was copied, not moved
    const std::filesystem::path kept(*reset.kept);
    if (::renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        log::error(log_target, "the unreadable settings.json couldn't be put back from {}: {}", kept.string(),
                   file::os_error_text(errno));
    }
}

}  // namespace

risk::RiskLimits halted_limits() {
    risk::RiskLimits limits = default_settings().limits;
    limits.trading_halted = true;
    return limits;
}

std::string new_bridge_key() {
    std::array<std::uint8_t, 16> bytes{};
    crypto::random_fill(bytes);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return crypto::hex_encode(bytes);
}

RescuedSettings rescue_settings(std::string_view text) {
    RescuedSettings rescued{default_settings(), 0};
    bool limits_kept = false;
    const auto file = json::parse_json(text);
    auto base = file && file->is_object() ? rescue_base() : std::nullopt;
    if (base) {
        json::Value& working = *base;
        // A map visits its keys in ascending byte order, each once.
        for (const auto& [key, value] : file->items()) {
            const auto slot = working.find(key);
            if (slot == working.end()) continue;
            json::Value previous = std::exchange(*slot, value);
            auto read = settings_from_value(working);
            if (!read) {
                working[key] = std::move(previous);
                continue;
            }
            rescued.settings = std::move(*read);
            ++rescued.recovered;
            if (key == "limits") limits_kept = true;
        }
    }
    if (!limits_kept) rescued.settings.limits = halted_limits();
    return rescued;
}

Result<LoadedSettings> load_settings(const std::filesystem::path& data_dir, const secrets::SecretStore& store,
                                     std::int64_t now_ms) {
    const auto path = data_dir / settings_file_name;
    Intake intake = read_settings_file(path);
    Settings& settings = intake.settings;

    // A key of nothing but white space is no key; any other key is taken as it is.
    if (is_blank(settings.api_key)) settings.api_key.clear();
    const secrets::SecretRead stored = store.get(secrets::bridge_api_key);
    const bool new_key_due = settings.api_key.empty() && stored.is_missing();

    std::optional<SettingsReset> reset;
    if (intake.unreadable) {
        reset = set_aside_settings(path, intake.unreadable->reason, intake.unreadable->recovered, settings,
                                   new_key_due, now_ms);
    }

    settings.agents = build_agent_profiles(std::move(settings.agents));
    const BridgeKey key = settle_bridge_key(settings, store, stored);
    bool changed = key.made || key.moved_to_store;
    if (settings.bridge_port == 47821) {
        settings.bridge_port = default_bridge_port;
        changed = true;
    }
    if (apply_ev_basis(settings.desk)) changed = true;

    bool save = changed && !key.stuck_in_document;
    // A file set aside is replaced by the rescued document at once, so the
    // next start keeps the halt and the rescued keys; one left in place is
    // never written over.
    if (reset) save = reset->kept.has_value();
    if (save) {
        if (auto saved = save_settings(settings, data_dir); !saved) {
            if (reset) put_back(path, *reset);
            return std::unexpected(saved.error());
        }
    }
    return LoadedSettings{std::move(settings), std::move(reset)};
}

}  // namespace vostrel::settings
