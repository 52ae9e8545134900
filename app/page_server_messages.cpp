#include "app/page_server_messages.hpp"

#include <fmt/format.h>

#include "core/json_writer.hpp"

namespace vostrel::app::pages {

std::string json_text(const nlohmann::json& value) {
    return json::write_tree(value, json::Style::compact);
}

std::string error_body(std::string_view sentence) {
    return json_text(nlohmann::json{{"error", sentence}});
}

std::string not_json_sentence(const Error& error) {
    return fmt::format("The arguments are not valid JSON: {}.", error.message);
}

std::string page_error_text(const Error& error) {
    if (!error.has_code()) return error.message;
    return error.code + ": " + error.message;
}

std::string welcome_message(std::string_view label, std::string_view version) {
    return json_text(nlohmann::json{{"welcome", {{"label", label}, {"version", version}}}});
}

std::string refused_message(std::string_view sentence) {
    return json_text(nlohmann::json{{"refused", sentence}});
}

std::string answer_message(const nlohmann::json& id, const Result<nlohmann::ordered_json>& result) {
    if (result) return fmt::format(R"({{"id":{},"result":{}}})", json_text(id), json_text(*result));
    return fmt::format(R"({{"id":{},"error":{}}})", json_text(id),
                       json_text(page_error_text(result.error())));
}

std::string event_message(std::string_view event, const nlohmann::json& payload) {
    return fmt::format(R"({{"event":{},"payload":{}}})", json_text(event), json_text(payload));
}

}  // namespace vostrel::app::pages
