#pragma once
// The page server's written forms: the JSON bodies and WebSocket messages it
// sends, and the sentences it refuses requests with.

#include <concepts>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_writer.hpp"
#include "core/result.hpp"

namespace vostrel::app::pages {

inline constexpr std::string_view kStaleSecret =
    "This window's key is no longer valid because Vostrel was restarted: reload the page.";
inline constexpr std::string_view kMissingSecret =
    "This request carries no window key: send it as \"Authorization: Bearer <key>\".";
inline constexpr std::string_view kForeignHost =
    "This request was refused: its Host header does not name Vostrel's page server.";
inline constexpr std::string_view kForeignOrigin =
    "This request was refused: it does not come from a page that Vostrel served.";
inline constexpr std::string_view kBodyTooLarge =
    "The request body is larger than the 160 MiB limit: import a shorter period or split the file.";
inline constexpr std::string_view kBadLaunchRequest =
    "The launch request must be a JSON object with a \"code\" text.";
inline constexpr std::string_view kUnknownLaunchCode =
    "This launch code is unknown or was already used: open the window's address from Vostrel again.";
inline constexpr std::string_view kArgsNotObject = "The arguments must be a JSON object.";
inline constexpr std::string_view kNoInterface = "This build of Vostrel carries no web interface.";
inline constexpr std::string_view kWebSocketElsewhere =
    "WebSocket connections are taken at /ws only.";
inline constexpr std::string_view kBadHello = "The first message must carry the window's key.";
inline constexpr std::string_view kBadCommandMessage =
    "A command message needs a numeric \"id\", a \"cmd\" name and an \"args\" object.";

// Compact JSON text; text that is not valid UTF-8 is repaired, never refused.
std::string json_text(const nlohmann::json& value);

// The same for a tree that keeps its keys in insertion order. A template so
// that plain texts and numbers still pick the overload above.
template <std::same_as<nlohmann::ordered_json> Tree>
std::string json_text(const Tree& value) {
    return json::write_tree(value, json::Style::compact);
}

// {"error":"<sentence>"}
std::string error_body(std::string_view sentence);

// "The arguments are not valid JSON: <reader's description>."
std::string not_json_sentence(const Error& error);

// What a page reads for a failed command: the sentence, behind its reason
// code and ": " when the error carries one.
std::string page_error_text(const Error& error);

// WebSocket messages of the window protocol.
std::string welcome_message(std::string_view label, std::string_view version);
std::string refused_message(std::string_view sentence);
std::string answer_message(const nlohmann::json& id, const Result<nlohmann::ordered_json>& result);
std::string event_message(std::string_view event, const nlohmann::json& payload);

}  // namespace vostrel::app::pages
