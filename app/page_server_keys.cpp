#include "app/page_server_keys.hpp"

#include "core/crypto.hpp"

namespace vostrel::app {

namespace {

constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kCodeBytes = 16;

std::string random_hex(std::size_t bytes) {
    return crypto::hex_encode(crypto::random_bytes(bytes));
}

}  // namespace

WindowKeys::WindowKeys()
    : windows_{Window{kMainLabel, random_hex(kSecretBytes), random_hex(kCodeBytes)},
               Window{kCompanionLabel, random_hex(kSecretBytes), random_hex(kCodeBytes)}} {}

void WindowKeys::on_codes_changed(CodesChanged listener) {
    const std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

std::optional<WindowGrant> WindowKeys::redeem(std::string_view code) {
    const std::lock_guard lock(mutex_);
    for (auto& window : windows_) {
        if (!crypto::equal_constant_time(window.code, code)) continue;
        window.code = random_hex(kCodeBytes);
        if (listener_) listener_(LaunchCodes{windows_[0].code, windows_[1].code});
        return WindowGrant{std::string(window.label), window.secret};
    }
    return std::nullopt;
}

std::optional<std::string> WindowKeys::label_for_secret(std::string_view secret) const {
    // Secrets are fixed at construction, so no lock is needed to read them.
    for (const auto& window : windows_) {
        if (crypto::equal_constant_time(window.secret, secret)) return std::string(window.label);
    }
    return std::nullopt;
}

LaunchCodes WindowKeys::codes() const {
    const std::lock_guard lock(mutex_);
    return LaunchCodes{windows_[0].code, windows_[1].code};
}

}  // namespace vostrel::app
