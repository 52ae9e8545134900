#include "engine/risk/currency_attribution.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace vostrel::risk {

namespace {

constexpr std::array<std::string_view, 54> model_currencies = {
    "AED", "ARS", "AUD", "BGN", "BHD", "BRL", "CAD", "CHF", "CLP", "CNH", "CNY", "COP", "CZK", "DKK",
    "EGP", "EUR", "GBP", "HKD", "HUF", "IDR", "ILS", "INR", "ISK", "JPY", "KES", "KRW", "KWD", "KZT",
    "MAD", "MXN", "MYR", "NGN", "NOK", "NZD", "OMR", "PEN", "PHP", "PKR", "PLN", "QAR", "RON", "RSD",
    "RUB", "SAR", "SEK", "SGD", "THB", "TND", "TRY", "TWD", "UAH", "USD", "VND", "ZAR"};

struct KindText {
    std::string_view calc;
    std::string_view text;
};

// Valuation modes whose instruments lie outside the currency model.
constexpr std::array<KindText, 11> outside_kinds = {{
    {"CFD", "a CFD"},
    {"CFDLEVERAGE", "a leveraged CFD"},
    {"CFDINDEX", "an index CFD"},
    {"FUTURES", "a futures contract"},
    {"EXCH_FUTURES", "a futures contract"},
    {"EXCH_FUTURES_FORTS", "a futures contract"},
    {"EXCH_STOCKS", "an exchange-traded stock"},
    {"EXCH_STOCKS_MOEX", "an exchange-traded stock"},
    {"EXCH_BONDS", "a bond"},
    {"EXCH_BONDS_MOEX", "a bond"},
    {"SERV_COLLATERAL", "collateral"},
}};

bool is_metal(std::string_view code) {
    return code == "XAU" || code == "XAG" || code == "XPT" || code == "XPD";
}

bool is_forex(std::string_view calc) { return calc == "FOREX" || calc == "FOREX_NO_LEVERAGE"; }
bool is_cfd(std::string_view calc) { return calc == "CFD" || calc == "CFDLEVERAGE"; }

attribution::Unknown unknown(std::string reason) { return {std::move(reason)}; }

}  // namespace

bool is_model_currency(std::string_view code) {
    return std::find(model_currencies.begin(), model_currencies.end(), code) != model_currencies.end();
}

CurrencyAttribution instrument_currencies(std::string_view base, std::string_view pccy,
                                          std::string_view calc) {
    if (calc.empty()) return unknown("the terminal did not say how the instrument is valued");
    if ((is_forex(calc) || is_cfd(calc)) && is_metal(base)) {
        if (is_model_currency(pccy)) return attribution::Mapped{std::string(base), std::string(pccy)};
        return unknown(fmt::format("{} priced in `{}`, not a currency the model maps", base, pccy));
    }
    if (is_forex(calc)) {
        if (base.empty() || pccy.empty()) return unknown("the terminal did not report its currencies");
        if (base == pccy) return unknown(fmt::format("base and profit currency are both {}", base));
        if (is_model_currency(base) && is_model_currency(pccy)) {
            return attribution::Mapped{std::string(base), std::string(pccy)};
        }
        return unknown(fmt::format("{}/{} is not a currency pair the model maps", base, pccy));
    }
    const auto kind = std::find_if(outside_kinds.begin(), outside_kinds.end(),
                                   [&](const KindText& k) { return k.calc == calc; });
    if (kind == outside_kinds.end()) return unknown(fmt::format("unrecognised valuation mode `{}`", calc));
    if (is_cfd(calc) && base != pccy && is_model_currency(base) && is_model_currency(pccy)) {
        return unknown(
            fmt::format("a CFD quoted as {}/{}: it may be a currency pair set up as a CFD", base, pccy));
    }
    return attribution::Outside{fmt::format("{}, outside the currency model", kind->text)};
}

std::optional<Exposure> exposure_currencies(const CurrencyAttribution& attribution,
                                            std::optional<bridge::Side> side) {
    const auto* mapped = std::get_if<attribution::Mapped>(&attribution);
    if (mapped == nullptr || !side) return std::nullopt;
    if (*side == bridge::Side::Buy) return Exposure{mapped->base, mapped->quote};
    return Exposure{mapped->quote, mapped->base};
}

}  // namespace vostrel::risk
