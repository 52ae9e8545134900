#include "engine/core/engine_error.hpp"

#include <fmt/format.h>

namespace vostrel::engine {

std::string EngineError::text() const {
    switch (kind_) {
        case Kind::Blocked: return fmt::format("blocked by risk manager: {}", detail_);
        case Kind::Offline: return "EA is offline";
        case Kind::Expired: return "command expired before the EA picked it up";
        case Kind::AccountChanged:
            return "ACCOUNT_CHANGED: the MetaTrader account changed before the EA picked the command up, so it "
                   "was not sent";
        case Kind::NoAck:
            return fmt::format("EA received the command but no ACK arrived; check positions (comment vq-{})",
                               detail_);
        case Kind::Database: return fmt::format("database error: {}", detail_);
        case Kind::Abandoned:
            return fmt::format(
                "stopped waiting for the EA's reply because the app is stopping; check positions (comment vq-{})",
                detail_);
    }
    return {};
}

std::int64_t stop_repair_code(std::optional<Approval> approval) {
    if (!approval) return 0;
    return *approval == Approval::LeadApproved ? 1 : 2;
}

std::optional<Approval> approval_from_code(std::int64_t code) {
    if (code == 1) return Approval::LeadApproved;
    if (code == 2) return Approval::StrategyApproved;
    return std::nullopt;
}

}  // namespace vostrel::engine
