#include "engine/risk/blackout_store.hpp"

namespace vostrel::risk {

Result<std::vector<Blackout>> load_active_blackouts(sql::Connection&, std::int64_t) {
    return std::vector<Blackout>{};
}

}  // namespace vostrel::risk
