#include "app/page_server_context.hpp"

namespace vostrel::app::pages {

std::optional<std::uint64_t> SessionRegistry::add(std::shared_ptr<Session> session) {
    const std::lock_guard lock(mutex_);
    if (closed_) return std::nullopt;
    const std::uint64_t id = next_id_++;
    sessions_.emplace(id, std::move(session));
    return id;
}

void SessionRegistry::remove(std::uint64_t id) {
    std::shared_ptr<Session> gone;  // released after the lock, in case it is the last owner
    const std::lock_guard lock(mutex_);
    if (const auto it = sessions_.find(id); it != sessions_.end()) {
        gone = std::move(it->second);
        sessions_.erase(it);
    }
}

std::vector<std::shared_ptr<Session>> SessionRegistry::snapshot() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Session>> live;
    live.reserve(sessions_.size());
    for (const auto& [id, session] : sessions_) live.push_back(session);
    return live;
}

std::vector<std::shared_ptr<Session>> SessionRegistry::close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    std::vector<std::shared_ptr<Session>> live;
    live.reserve(sessions_.size());
    for (auto& [id, session] : sessions_) live.push_back(std::move(session));
    sessions_.clear();
    return live;
}

}  // namespace vostrel::app::pages
