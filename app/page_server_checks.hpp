#pragma once
// The page server's reading of request headers. Each answers a yes/no
// question so the session code reads as its rules.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vostrel::app {

// "127.0.0.1:<port>" or "localhost:<port>": nothing else reaches the server
// (a foreign name here means a page of another site resolved to loopback).
bool host_allowed(std::string_view host, std::uint16_t port);

// "http://127.0.0.1:<port>" or "http://localhost:<port>".
bool origin_allowed(std::string_view origin, std::uint16_t port);

// Whether an Accept-Encoding value admits brotli ("br", or "*", with q > 0).
bool accepts_brotli(std::string_view accept_encoding);

// The token of "Bearer <token>"; nullopt for any other form.
std::optional<std::string_view> bearer_token(std::string_view authorization);

// The path of a request target: everything before "?" or "#".
std::string_view target_path(std::string_view target);

}  // namespace vostrel::app
