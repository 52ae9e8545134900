#pragma once
// A terminal for the risk monitor's tests: it takes every command line, keeps
// it, and answers with what the test's script gives for it. A script that
// gives nothing leaves the command unanswered and moves the clocks past the
// caller's deadline, so the caller hears "no ACK" without real waiting.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::engine::testing {

struct TakenCommand {
    std::string id;
    std::string wire;
};

class ScriptedTerminal {
public:
    // The reply line without its REQ_ID, or nothing to stay silent.
    using Script = std::function<std::optional<std::string>(const std::string& wire)>;

    ScriptedTerminal(Engine& engine, std::string account, std::function<void()> pass_deadline)
        : pass_deadline_(std::move(pass_deadline)),
          ea_(engine, std::move(account),
              [this](const std::string& id, const std::string& wire) { return answer(id, wire); }) {}

    void script(Script script) {
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
    }

    // The command lines taken since the last call.
    std::vector<TakenCommand> taken() {
        std::lock_guard lock(mutex_);
        return std::exchange(taken_, {});
    }

    std::vector<std::string> taken_wires() {
        std::vector<std::string> wires;
        for (auto& command : taken()) wires.push_back(std::move(command.wire));
        return wires;
    }

private:
    std::optional<std::string> answer(const std::string& id, const std::string& wire) {
        std::optional<std::string> reply;
        {
            std::lock_guard lock(mutex_);
            taken_.push_back({id, wire});
            if (script_) reply = script_(wire);
        }
        if (!reply) {
            pass_deadline_();
            return std::nullopt;
        }
        return with_request_id(*reply, id);
    }

    // After the kind of an OK line; at the end of an ERR line (whose message
    // follows its code).
    static std::string with_request_id(const std::string& line, const std::string& id) {
        if (line.starts_with("ERR|")) return line + "|REQ_ID|" + id;
        const auto first = line.find('|');
        const auto second = line.find('|', first + 1);
        if (second == std::string::npos) return line + "|REQ_ID|" + id;
        return line.substr(0, second) + "|REQ_ID|" + id + line.substr(second);
    }

    std::mutex mutex_;
    Script script_;
    std::vector<TakenCommand> taken_;
    std::function<void()> pass_deadline_;
    FakeEa ea_;  // last: its thread starts once the rest exists
};

// Answers each command with the line of its longest matching prefix; an
// unexpected command fails the test and is refused.
inline ScriptedTerminal::Script by_prefix(std::map<std::string, std::optional<std::string>> lines) {
    return [lines = std::move(lines)](const std::string& wire) -> std::optional<std::string> {
        const std::pair<const std::string, std::optional<std::string>>* best = nullptr;
        for (const auto& entry : lines) {
            if (wire.starts_with(entry.first) && (!best || entry.first.size() > best->first.size())) best = &entry;
        }
        if (best) return best->second;
        ADD_FAILURE() << "unexpected command " << wire;
        return "ERR|UNEXPECTED";
    };
}

// A list of open positions as the terminal sends it; `count` defaults to the
// number of rows.
inline std::string positions_line(const std::vector<std::string>& rows, std::optional<std::size_t> count = {},
                                  const std::string& account = "1001") {
    std::string line = "OK|POSITIONS|ACCOUNT|" + account + "|COUNT|" + std::to_string(count.value_or(rows.size()));
    for (const auto& row : rows) line += "|REC|" + row;
    return line;
}

}  // namespace vostrel::engine::testing
