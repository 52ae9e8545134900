#pragma once
// The engine as the bridge server sees it: polls, reply lines and refusals.

#include <memory>
#include <optional>
#include <string>

#include "engine/bridge/engine_link.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::engine {

class EngineBridgeLink final : public bridge::EngineLink {
public:
    explicit EngineBridgeLink(std::shared_ptr<Engine> engine) : engine_(std::move(engine)) {}

    std::optional<std::string> take_next_command(const bridge::EaIdentity& ea) override;
    void handle_ea_reply(std::string reply_text) override;
    void record_ea_refused(bridge::EaRefusal refusal) override;

private:
    std::shared_ptr<Engine> engine_;
};

}  // namespace vostrel::engine
