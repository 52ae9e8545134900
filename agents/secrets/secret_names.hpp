#pragma once
// The names secrets are kept under. Fixed names are constants; the two
// families keyed by a record are built by the functions below.

#include <string>
#include <string_view>

namespace vostrel::secrets {

// Every entry of the store is addressed by this service and the entry's name.
inline constexpr std::string_view service_name = "com.vostrel.desktop";

inline constexpr std::string_view bridge_api_key = "bridge_api_key";
inline constexpr std::string_view anthropic_api_key = "anthropic_api_key";
inline constexpr std::string_view tiingo_api_key = "tiingo_api_key";
inline constexpr std::string_view finnhub_api_key = "finnhub_api_key";
inline constexpr std::string_view myfxbook_login = "myfxbook_login";
inline constexpr std::string_view telegram_bot_token = "telegram_bot_token";
inline constexpr std::string_view discord_webhook_url = "discord_webhook_url";
inline constexpr std::string_view vostrel_session = "vostrel_session";
inline constexpr std::string_view vostrel_account = "vostrel_account";
inline constexpr std::string_view machine_fallback_id = "machine_fallback_id";

inline constexpr std::string_view mobile_pair_prefix = "mobile_pair_";
inline constexpr std::string_view site_login_prefix = "site_login:";

// "mobile_pair_" followed by the pairing's id: the keys of one paired phone.
std::string mobile_pair_name(std::string_view pairing_id);

// "site_login:" followed by the host with a leading "www." label removed, so
// logins on "www.example.com" and "example.com" share one password entry.
std::string site_login_name(std::string_view host);

}  // namespace vostrel::secrets
