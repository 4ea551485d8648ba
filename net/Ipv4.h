// An IPv4 address as its four numbers, in the order they are written: the
// one the player types and the ones the system's tables list alike.
// Portable: no platform header.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace net {

using Ipv4 = std::array<std::uint8_t, 4>;

// 192.168.1.10: plain decimal, no leading zeros.
std::string Dotted(const Ipv4& address);

}  // namespace net
