#pragma once
// Reply lines of the Expert Advisor and the fill fields of an order reply.
//
// A reply line is "OK" or "ERR", a kind (for "ERR" the error code), for
// "ERR" an optional message, then key/value pairs; "REC" opens a record and,
// in a SNAPSHOT reply before the first record, "QUOTE" or "POSITIONS" opens
// a section whose keys are stored as "QUOTE.BID", "POSITIONS.COUNT".

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::bridge {

// Keys in byte order; the last occurrence of a key wins.
using ReplyFields = std::map<std::string, std::string, std::less<>>;

// A parsed reply line.
struct Ack {
    bool is_err = false;
    std::string kind;                    // "ORDER", "SNAPSHOT", ... or the error code
    std::optional<std::string> detail;   // the message of an "ERR" reply
    std::optional<std::string> req_id;   // the command this reply answers
    ReplyFields fields;                  // pairs outside records
    std::vector<ReplyFields> records;    // one per "REC", in order of arrival
    std::string raw;                     // the whole line, trimmed
    friend bool operator==(const Ack&, const Ack&) = default;
};

// Why a text is not a reply line.
struct ReplyParseError {
    enum class Reason { Empty, BadStatus, NoKind };
    Reason reason = Reason::Empty;
    std::string status_token;  // the offending first token of BadStatus

    // "empty payload", "payload must start with OK or ERR, got `x`",
    // "payload has no kind/code"
    std::string text() const;
    friend bool operator==(const ReplyParseError&, const ReplyParseError&) = default;
};

// Any text whose first token is "OK" or "ERR" and that has a second token is
// a reply, whatever its keys: judging them is the reader's work.
std::expected<Ack, ReplyParseError> parse_reply_line(std::string_view text);

// "KIND message" trimmed, for sentences about a reply: "130 invalid stops",
// just the code when MetaTrader sent no message.
std::string code_and_message(const Ack& reply);

enum class FillState { Filled, Partial, Placed, NotReported };

struct Fill {
    std::optional<std::int64_t> ticket;  // only a ticket above 0
    std::optional<std::string> deal;     // never empty or "0"
    double filled_lots = 0.0;
    double remaining_lots = 0.0;  // a resting order's whole volume
    FillState state = FillState::NotReported;
    friend bool operator==(const Fill&, const Fill&) = default;
};

// Nothing for an "ERR" reply. Values the reply leaves out or garbles fall
// back to the lots the command asked for; a reply without fill information
// counts as completely filled.
std::optional<Fill> parse_fill_fields(const Ack& reply, double requested_lots);

// The lots an order reply reports as filled: 0 for a resting order, nothing
// when the reply says nothing readable about its fill.
std::optional<double> reply_fill_value(const ReplyFields& fields);

}  // namespace vostrel::bridge
