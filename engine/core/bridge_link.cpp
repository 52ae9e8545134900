#include "engine/core/bridge_link.hpp"

#include "engine/core/ea_link.hpp"
#include "engine/core/replies.hpp"

namespace vostrel::engine {

std::optional<std::string> EngineBridgeLink::take_next_command(const bridge::EaIdentity& ea) {
    return next_command(*engine_, ea.login, ea.version, ea.chart, ea.platform);
}

void EngineBridgeLink::handle_ea_reply(std::string reply_text) { accept_reply(*engine_, reply_text); }

void EngineBridgeLink::record_ea_refused(bridge::EaRefusal refusal) {
    engine::record_ea_refused(*engine_, refusal.account, refusal.chart, refusal.platform, refusal.empty_key,
                              refusal.outdated);
}

}  // namespace vostrel::engine
