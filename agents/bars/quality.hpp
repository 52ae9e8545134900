#pragma once
// How far an outside data source or a stored price series can be trusted.

#include <string_view>

namespace vostrel::bars {

// Declared in the order the pages rank them.
enum class Quality { ok, verified_empty, stale, partial, unavailable };

constexpr std::string_view quality_text(Quality quality) {
    switch (quality) {
        case Quality::ok: return "ok";
        case Quality::verified_empty: return "verified_empty";
        case Quality::stale: return "stale";
        case Quality::partial: return "partial";
        case Quality::unavailable: return "unavailable";
    }
    return "unavailable";
}

}  // namespace vostrel::bars
