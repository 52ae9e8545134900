#include "engine/bridge/bridge_task.hpp"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/stop_sleep.hpp"
#include "engine/bridge/key_check.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::string_view kTarget = "vostrel_desktop_lib";
constexpr std::string_view kRetryNote = " The app tries again by itself every few minutes.";
constexpr std::string_view kAlertTitle = "MetaTrader can't connect to the app";
constexpr std::string_view kAlertTail =
    " The app keeps trying by itself; until then nothing reaches MetaTrader, and stops already at the broker "
    "still work.";

std::string program_path() {
    std::error_code ignored;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return path.empty() ? std::string("/usr/bin/vostrel") : path.string();
}

std::string bind_hint(std::uint16_t port, std::error_code error) {
    if (error == std::errc::address_in_use) {
        return " Another program is using this port (often a web server such as Apache or nginx). Stop it, "
               "or stop the web server site bound to this port, then restart the app.";
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        // Linux lets only privileged programs open ports below 1024.
        return fmt::format(
            " This computer does not let the app open the port. Allow it with \"sudo setcap "
            "cap_net_bind_service=+ep {}\" and restart the app, or with \"sudo sysctl "
            "net.ipv4.ip_unprivileged_port_start={}\".",
            program_path(), port);
    }
    return {};
}

bool default_sleep(std::stop_token stop, std::chrono::seconds delay) { return sleep_for(std::move(stop), delay); }

}  // namespace

std::chrono::seconds retry_delay(std::uint32_t failures) {
    const std::uint32_t exponent = std::min<std::uint32_t>(failures == 0 ? 0 : failures - 1, 6);
    return std::chrono::seconds(std::min<std::int64_t>(5LL << exponent, 300));
}

std::string bind_failure_text(std::uint16_t port, std::error_code error) {
    return fmt::format("Bridge server failed on port {}: {}.{}", port, error.message(), bind_hint(port, error));
}

std::string serve_failure_text(std::uint16_t port, std::error_code error) {
    if (!error) return "The bridge server stopped.";
    return fmt::format("Bridge server failed on port {}: {}.", port, error.message());
}

void bridge_server(std::stop_token stop, const BridgeTaskInputs& inputs, const BridgeTaskParts& parts) {
    if (inputs.wait_until_ready && !inputs.wait_until_ready(stop)) return;
    const auto sleep = parts.sleep ? parts.sleep : default_sleep;

    std::string api_key = inputs.api_key;
    if (!api_key.empty() && !bridge_key_long_enough(api_key)) {
        log::error("bridge",
                   "The bridge API key is shorter than {} characters, so the bridge lets no Expert Advisor in.",
                   kMinimumBridgeKeyLength);
        api_key.clear();
    }

    std::uint32_t failures = 0;
    bool alerted = false;
    while (!stop.stop_requested()) {
        std::string failure;
        auto listener = parts.bind(inputs.port);
        if (!listener) {
            failure = bind_failure_text(inputs.port, listener.error());
        } else {
            const std::uint16_t bound = listener->port();
            if (failures > 0) log::info(kTarget, "bridge server: port {} is listening again", bound);
            failures = 0;
            alerted = false;
            *inputs.error_text->lock() = std::nullopt;
            inputs.listen_port->store(bound);

            const std::error_code ended =
                parts.serve(stop, std::move(*listener), inputs.engine, api_key, inputs.shared);
            inputs.listen_port->store(0);
            if (stop.stop_requested()) return;
            failure = serve_failure_text(bound, ended);
        }

        failures = failures == UINT32_MAX ? failures : failures + 1;
        const std::chrono::seconds delay = retry_delay(failures);
        log::error(kTarget, "bridge server failed: {} Trying again in {} s.", failure, delay.count());
        *inputs.error_text->lock() = failure + std::string(kRetryNote);
        if (!alerted) {
            alerted = true;
            if (inputs.send_alert) inputs.send_alert(BridgeAlert{std::string(kAlertTitle), failure + std::string(kAlertTail)});
        }
        if (!sleep(stop, delay)) return;
    }
}

}  // namespace vostrel::bridge
