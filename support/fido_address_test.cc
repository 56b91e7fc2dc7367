/*
 * Runs tables of texts through Parse and ParseLink, comparing the verdict and, for accepted input,
 * the values read. The rows cover the edges of the number range, missing parts, and blanks or
 * other text around an address.
 */
#include "support/fido_address.h"

#include <gtest/gtest.h>

#include <string>

namespace toval::fido_address {
namespace {

TEST(FidoAddressTest, WholeAddressesOnly) {
  const struct {
    const char* text;
    bool ok;
    Address address;
  } cases[] = {
      {"2:170/1", true, {2, 170, 1, 0}},
      {"21:1/100.5", true, {21, 1, 100, 5}},
      {"21:1/100@fsxnet", true, {21, 1, 100, 0}},
      {"1:170/3.1@fido-net_2.org", true, {1, 170, 3, 1}},
      {"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}},
      {"2:0/0", true, {2, 0, 0, 0}},
      {"0:170/1", false, {}},
      {"65536:1/1", false, {}},
      {"000002:170/1", false, {}},
      {"170/1", false, {}},
      {"2:170", false, {}},
      {"2:170/", false, {}},
      {"2:170/1.", false, {}},
      {"2:170/1@", false, {}},
      {"2:170/1@fsx net", false, {}},
      {"2:170/1x", false, {}},
      {" 2:170/1", false, {}},
      {"2:170/1 ", false, {}},
      {"-2:170/1", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    // Starts from nines, not zeros, so that a rejected text which still wrote to the address would
    // show up.
    Address address{9, 9, 9, 9};
    EXPECT_EQ(Parse(c.text, address), c.ok) << c.text;
    const Address unchanged{9, 9, 9, 9};
    EXPECT_EQ(address, c.ok ? c.address : unchanged) << c.text;
  }
}

TEST(FidoAddressTest, LinkIsAnAddressAndAPassword) {
  const struct {
    const char* text;
    bool ok;
    const char* password;
  } cases[] = {
      {"2:170/2 Sesame", true, "Sesame"},
      {"  2:170/2 \t Sesame  ", true, "Sesame"},
      {"2:170/2", false, ""},
      {"Sesame", false, ""},
      {"170/2 Sesame", false, "Sesame"},
      {"2:170/2 two words", false, "two"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    Address address;
    std::string_view password;
    EXPECT_EQ(ParseLink(c.text, address, password), c.ok) << c.text;
    // The password counts only after a success. ParseLink sets it before its verdict is known, so
    // a refused link such as "2:170/2 two words" still yields "two".
    if (c.ok) {
      EXPECT_EQ(password, c.password) << c.text;
    }
  }
}

}  // namespace
}  // namespace toval::fido_address
