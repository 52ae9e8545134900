#pragma once
// Who a page is: each window label has one secret for the life of the
// process, and a one-time launch code in the window's address that the page
// exchanges for it. A used code is replaced at once.

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel::app {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kCompanionLabel = "companion";

struct LaunchCodes {
    std::string main;
    std::string companion;
};

struct WindowGrant {
    std::string label;
    std::string secret;  // lowercase hex
};

class WindowKeys {
public:
    // Called with the current codes whenever one is replaced, under the keys'
    // own lock, so calls arrive one at a time and in order.
    using CodesChanged = std::function<void(const LaunchCodes&)>;

    WindowKeys();  // fresh random secrets and codes

    void on_codes_changed(CodesChanged listener);

    // The window's grant for an unused code; the code is spent and replaced.
    std::optional<WindowGrant> redeem(std::string_view code);

    // The label a secret belongs to, compared in constant time.
    std::optional<std::string> label_for_secret(std::string_view secret) const;

    LaunchCodes codes() const;

private:
    struct Window {
        std::string_view label;
        std::string secret;
        std::string code;
    };

    mutable std::mutex mutex_;
    std::array<Window, 2> windows_;  // secrets never change after construction
    CodesChanged listener_;
};

}  // namespace vostrel::app
