#pragma once
// How a request to MetaTrader can fail, with the texts every caller shows,
// and the (code, sentence) answer of a check that says no.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace vostrel::engine {

// A check's "no": an upper snake-case reason code and a sentence for the trader.
struct Refusal {
    std::string code;
    std::string sentence;
    friend bool operator==(const Refusal&, const Refusal&) = default;
};

class EngineError {
public:
    enum class Kind {
        Blocked,         // refused by the risk checks; carries "CODE: sentence"
        Offline,         // no Expert Advisor contact recently
        Expired,         // never taken by the Expert Advisor in time
        AccountChanged,  // another account was connected before it was taken
        NoAck,           // taken, but no reply came; carries the command id
        Database,        // carries the database's own text
        Abandoned,       // the caller stopped waiting (the program is stopping); carries the id
    };

    static EngineError blocked(std::string refusal_text) { return {Kind::Blocked, std::move(refusal_text)}; }
    static EngineError offline() { return {Kind::Offline, {}}; }
    static EngineError expired() { return {Kind::Expired, {}}; }
    static EngineError account_changed() { return {Kind::AccountChanged, {}}; }
    static EngineError no_ack(std::string command_id) { return {Kind::NoAck, std::move(command_id)}; }
    static EngineError database(std::string error) { return {Kind::Database, std::move(error)}; }
    static EngineError abandoned(std::string command_id) { return {Kind::Abandoned, std::move(command_id)}; }

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }

    // The sentence the trader reads, e.g. "EA is offline".
    std::string text() const;

    friend bool operator==(const EngineError&, const EngineError&) = default;

private:
    EngineError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    std::string detail_;
};

template <class T>
using EngineResult = std::expected<T, EngineError>;

// Who approved an order, for the stop protection: stored in `stop_repair`.
enum class Approval { LeadApproved, StrategyApproved };

// 1 for LeadApproved, 2 for StrategyApproved, 0 for none.
std::int64_t stop_repair_code(std::optional<Approval> approval);
// The reverse; any other number is no approval.
std::optional<Approval> approval_from_code(std::int64_t code);

}  // namespace vostrel::engine
