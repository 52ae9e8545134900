#include "agents/net/service_urls.hpp"

#include <cstdlib>

namespace vostrel::net {

std::string service_url_variable(std::string_view service_key) {
    std::string name = "VOSTREL_URL_";
    for (const char c : service_key) {
        if (c >= 'a' && c <= 'z') name += static_cast<char>(c - 'a' + 'A');
        else if (c == '-' || c == '.') name += '_';
        else name += c;
    }
    return name;
}

std::string service_base_url(std::string_view service_key, std::string_view default_url) {
    const char* value = std::getenv(service_url_variable(service_key).c_str());
    if (value == nullptr || *value == '\0') return std::string(default_url);
    return value;
}

}  // namespace vostrel::net
