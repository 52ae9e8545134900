#pragma once
// The content security policy sent with every HTML document: pages load
// nothing from the network, and scripts only from the program's own origin.

#include <span>
#include <string>
#include <string_view>

namespace vostrel::app {

// `ipc_endpoint` is the page server's command address in its HTTP form
// ("http://127.0.0.1:47890/ipc/"); `script_hashes` are added to "script-src"
// after "'self'", in the order given.
std::string content_security_policy(std::string_view ipc_endpoint,
                                    std::span<const std::string_view> script_hashes);

}  // namespace vostrel::app
