#pragma once
// Which addresses outside calls may never reach: this computer, private and
// shared networks, link-local, multicast and reserved space, including IPv6
// forms that carry such an IPv4 address inside.

#include "agents/net/ip_address.hpp"

namespace vostrel::net {

// True when the address is blocked for outside calls.
bool is_private_ip(const IpAddress& address);

// 127.0.0.0/8, ::1, and IPv4-mapped loopback: the only addresses the
// loopback allow list can admit.
bool is_loopback_ip(const IpAddress& address);

}  // namespace vostrel::net
