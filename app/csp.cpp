#include "app/csp.hpp"

#include <array>

namespace vostrel::app {

namespace {

// Stands for the IPC endpoint among a directive's sources.
constexpr std::string_view kEndpoint = "<ipc-endpoint>";

struct Directive {
    std::string_view name;
    std::array<std::string_view, 3> sources;  // empty entries unused
};

constexpr std::array kDirectives{
    Directive{"default-src", {"'self'", "ipc:", kEndpoint}},
    Directive{"script-src", {"'self'"}},
    Directive{"style-src", {"'self'", "'unsafe-inline'"}},
    Directive{"img-src", {"'self'", "data:", "blob:"}},
    Directive{"font-src", {"'self'", "data:"}},
    Directive{"connect-src", {"'self'", "ipc:", kEndpoint}},
    Directive{"object-src", {"'none'"}},
    Directive{"base-uri", {"'self'"}},
    Directive{"frame-src", {"'none'"}},
    Directive{"form-action", {"'none'"}},
};

}  // namespace

std::string content_security_policy(std::string_view ipc_endpoint,
                                    std::span<const std::string_view> script_hashes) {
    std::string policy;
    for (const auto& directive : kDirectives) {
        if (!policy.empty()) policy += "; ";
        policy += directive.name;
        for (const std::string_view source : directive.sources) {
            if (source.empty()) continue;
            policy += ' ';
            policy += source == kEndpoint ? ipc_endpoint : source;
        }
        if (directive.name == "script-src") {
            for (const std::string_view hash : script_hashes) {
                policy += ' ';
                policy += hash;
            }
        }
    }
    return policy;
}

}  // namespace vostrel::app
