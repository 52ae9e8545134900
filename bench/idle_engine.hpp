#pragma once
// A trading engine on a fresh "trading.db" in a private folder, with the
// system clocks, nothing queued and no account bound.

#include <memory>
#include <stdexcept>

#include "bench/bench_support.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/trading_db.hpp"

namespace vostrel::bench {

class IdleEngine {
public:
    IdleEngine() {
        auto db = engine::open_trading_db_file(folder_.path() / engine::kTradingDbFile);
        if (!db) throw std::runtime_error(db.error().message);
        engine_ = engine::make_engine(engine::EngineTimeouts{}, std::move(*db), risk::RiskLimits{});
    }

    engine::Engine& operator*() const { return *engine_; }
    const std::shared_ptr<engine::Engine>& shared() const { return engine_; }

private:
    TempFolder folder_;  // outlives the engine's connection to its file
    std::shared_ptr<engine::Engine> engine_;
};

}  // namespace vostrel::bench
