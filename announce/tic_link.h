// Whether a TIC file comes from one of our links with its password, for
// an area we carry: what the file processor will take is all we announce.
#pragma once

#include <string_view>

#include "announce/tic_file.h"
#include "core/run_state.h"
#include "support/fido_address.h"

namespace toval::announce {

enum class LinkVerdict {
  kTaken,
  kUnknownLink,
  kWrongPassword,
  kAreaNotCarried
};

// True when the file echo tag `area` matches `mask`: "*" stands for any
// run of characters, "?" for one, letters in any case.
bool AreaMatches(std::string_view mask, std::string_view area);

// kTaken when the TIC's From is the address of a TICLINK, its Pw is that
// link's password (case ignored) and its Area matches a TICAREA (any area
// when none is given); else the first of these that fails.
LinkVerdict VerdictOf(const Settings& settings, const TicFile& tic);

}  // namespace toval::announce
