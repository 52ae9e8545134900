#include "agents/secrets/secret_names.hpp"

namespace vostrel::secrets {

std::string mobile_pair_name(std::string_view pairing_id) {
    std::string name(mobile_pair_prefix);
    name += pairing_id;
    return name;
}

std::string site_login_name(std::string_view host) {
    constexpr std::string_view www = "www.";
    if (host.starts_with(www)) host.remove_prefix(www.size());
    std::string name(site_login_prefix);
    name += host;
    return name;
}

}  // namespace vostrel::secrets
