#pragma once
// The hosts-file line that maps the bridge host name to 127.0.0.1: the test
// whether it is there, the /health probe of the bridge through a port, and
// the append through pkexec.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "agents/ea_setup/setup_env.hpp"
#include "core/result.hpp"

namespace vostrel::ea_setup {

// A line whose first word is 127.0.0.1 names `host` (ASCII case ignored).
bool hosts_entry_present(const std::filesystem::path& hosts_path, std::string_view host);

// GET /health on 127.0.0.1:port answers 200 with a body ending in "ok".
bool probe_bridge_health(std::uint16_t port);

// Letters, digits, "-" and "." only.
bool valid_host_name(std::string_view host);

// "already set" or "added"; otherwise the sentence that gives the line to add by hand.
Result<std::string> write_hosts_entry(const SetupEnv& env, std::string_view host, std::uint16_t bridge_port,
                                      std::uint16_t listen_port);

}  // namespace vostrel::ea_setup
