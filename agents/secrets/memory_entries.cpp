#include "agents/secrets/memory_entries.hpp"

namespace vostrel::secrets {

SecretRead MemoryEntries::read_entry(std::string_view entry) {
    const std::lock_guard lock(mutex_);
    if (unavailable_) return SecretRead::unavailable(*unavailable_);
    const auto found = entries_.find(entry);
    if (found == entries_.end()) return SecretRead::missing();
    return SecretRead::of(found->second);
}

Result<void> MemoryEntries::write_entry(std::string_view entry, std::string_view text) {
    const std::lock_guard lock(mutex_);
    if (unavailable_) return fail(*unavailable_);
    entries_.insert_or_assign(std::string(entry), std::string(text));
    return {};
}

Result<bool> MemoryEntries::delete_entry(std::string_view entry) {
    const std::lock_guard lock(mutex_);
    if (unavailable_) return fail(*unavailable_);
    const auto found = entries_.find(entry);
    if (found == entries_.end()) return false;
    entries_.erase(found);
    return true;
}

void MemoryEntries::set_unavailable(std::optional<std::string> reason) {
    const std::lock_guard lock(mutex_);
    unavailable_ = std::move(reason);
}

std::map<std::string, std::string, std::less<>> MemoryEntries::snapshot() const {
    const std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace vostrel::secrets
