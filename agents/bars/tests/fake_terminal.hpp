#pragma once
// A stand-in for the Expert Advisor's side of BARS requests.

#include <cstdint>
#include <string>
#include <vector>

#include "agents/bars/bar_fetch.hpp"
#include "agents/bars/mt_time.hpp"

namespace vostrel::bars::testing {

inline constexpr std::int64_t kLastBar = 1704448800;  // 2024.01.05 10:00

// A terminal with `total` H1 bars ending at `last_bar`, answering BARS pages
// newest first as an Expert Advisor does.
struct FakeTerminal {
    std::uint64_t total = 1000;
    std::int64_t last_bar = kLastBar;  // open time of the newest bar
    bool sends_shift = true;
    bool ignores_shift = false;
    bool sends_total = true;
    std::string missing_symbol;  // answered with ERR NO_SYMBOL
    std::vector<bridge::request::Bars> asked;

    bridge::ReplyFields row(std::int64_t t) const {
        return {{"TIME", format_mt_time(t)}, {"OPEN", "1.1"}, {"HIGH", "1.2"},
                {"LOW", "1.0"},              {"CLOSE", "1.10005"}, {"VOLUME", "7"}};
    }

    Result<bridge::Ack> answer(const bridge::request::Bars& request) {
        asked.push_back(request);
        bridge::Ack ack;
        if (request.symbol == missing_symbol) {
            ack.is_err = true;
            ack.kind = "NO_SYMBOL";
            ack.detail = "not in Market Watch";
            return ack;
        }
        ack.kind = "BARS";
        if (sends_total) ack.fields["TOTAL"] = std::to_string(total);
        if (sends_shift) ack.fields["SHIFT"] = std::to_string(request.shift);
        const std::uint64_t shift = ignores_shift ? 0 : request.shift;
        const std::uint64_t end = total > shift ? total - shift : 0;
        const std::uint64_t begin = end > request.count ? end - request.count : 0;
        for (std::uint64_t i = begin; i < end; ++i) {
            ack.records.push_back(row(last_bar - static_cast<std::int64_t>(total - 1 - i) * 3600));
        }
        return ack;
    }

    BarRequests requests(bool online = true) {
        return BarRequests{[online] { return online; },
                           [this](const bridge::request::Bars& r) { return answer(r); }};
    }
};

}  // namespace vostrel::bars::testing
