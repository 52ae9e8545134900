#pragma once
// Base addresses of outside services. Each feature names its service key and
// default; VOSTREL_URL_<SERVICE> replaces it for tests and self-hosting.

#include <string>
#include <string_view>

namespace vostrel::net {

// The environment variable for a key: "VOSTREL_URL_" + the key in capitals,
// with "-" and "." as "_" ("economic-calendar" -> VOSTREL_URL_ECONOMIC_CALENDAR).
std::string service_url_variable(std::string_view service_key);

// The override when that variable is set and not empty, else `default_url`.
std::string service_base_url(std::string_view service_key, std::string_view default_url);

}  // namespace vostrel::net
