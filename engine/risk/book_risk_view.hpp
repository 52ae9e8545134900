#pragma once
// A fresh valuation of the open book for whoever shows it (the risk page,
// the board, the phone), with the two open-risk limits beside it. A
// valuation is reused for 10 seconds while the account is the same, so
// callers asking at nearly the same time cause one terminal snapshot.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "engine/core/engine.hpp"
#include "engine/risk/book_risk.hpp"

namespace vostrel::risk {

inline constexpr std::chrono::seconds kBookRiskReuse{10};

struct BookRiskView {
    BookRisk book;
    double max_open_risk_pct = 0.0;
    double max_currency_risk_pct = 0.0;
    std::uint64_t age_ms = 0;  // since the valuation was stored; 0 when fresh
    friend bool operator==(const BookRiskView&, const BookRiskView&) = default;
};

// The cached valuation when it is young enough and of the current account,
// else a new snapshot (for the trimmed symbol, else the Expert Advisor's
// chart symbol, else "*") valued and stored. Waits for the terminal; no
// lock is held meanwhile. Every failure leaves the cache as it was.
Result<BookRiskView> book_risk(engine::Engine& engine, const std::optional<std::string>& symbol);

// The seventeen members "account" to "pending"; non-finite numbers as null.
nlohmann::ordered_json book_risk_json(const BookRisk& book);
// The book, then "max_open_risk_pct", "max_currency_risk_pct" and "age_ms".
nlohmann::ordered_json book_risk_view_json(const BookRiskView& view);

}  // namespace vostrel::risk
