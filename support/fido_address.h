// FidoNet addresses as TIC files and the configuration write them:
// ZONE:NET/NODE, a ".POINT" and an "@domain" optional.
#pragma once

#include <cstdint>
#include <string_view>

namespace toval::fido_address {

struct Address {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const Address&) const = default;
};

// True and the address when `text` is one whole address: decimal numbers
// of at most five digits and 65535, a zone from 1 on, and a domain (when
// given) of letters, digits, "-", "_" and "." only. A missing point is 0;
// the domain is checked but not kept, as systems write it or leave it out.
bool Parse(std::string_view text, Address& address);

// A link's address and password as one configuration value gives them
// ("address password", blanks or tabs between): true when it holds a
// valid address and a password, nothing else.
bool ParseLink(std::string_view link, Address& address,
               std::string_view& password);

}  // namespace toval::fido_address
