#pragma once
// One command as it arrives from a window: who sent it, what it asks for, and
// where the answer goes. The page server builds these; the dispatcher runs them.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vostrel {

// A command's answer. Its object keys stay in the order the handler built
// them, and the page receives them in that order.
using AnswerJson = nlohmann::ordered_json;

struct CommandCall {
    std::string label;     // "main" or "companion", taken from the window's secret
    std::string cmd;
    nlohmann::json args;   // the argument object
    std::function<void(vostrel::Result<AnswerJson>)> respond;  // called exactly once
};

// The page server hands every call here; it must return quickly and never
// run the command's work on the caller's thread.
using CommandSink = std::function<void(CommandCall)>;

}  // namespace vostrel
