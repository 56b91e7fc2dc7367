// The configuration keywords: one table of keyword, field, value form and
// conversion, and the reading of one line against it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/run_state.h"

namespace toval::config {

// What one line did to the settings.
enum class LineOutcome {
  kBlank,               // empty or blanks only
  kComment,             // a first word that starts with ";"
  kStored,              // a keyword of the table took its value
  kNotANumber,          // a number keyword whose value is no number: 0 stored
  kUnknownKeyword,      // a first word that is no keyword
  kTabBesideKeyword,    // a keyword joined to what follows it by a tab
  kBlanksAfterKeyword,  // a keyword alone with blanks behind it
};

// What a keyword stores: nothing beyond its flag, a number, a text, or a
// rule of several values shown in its own form after the keyword.
enum class ValueKind { kNone, kNumber, kText, kRule };

struct LineEffect {
  LineOutcome outcome = LineOutcome::kBlank;
  // The keyword of the table that the line names; empty for kBlank,
  // kComment and kUnknownKeyword.
  std::string_view keyword;
  // kUnknownKeyword: the first word as written; kNotANumber: the value.
  Text written;
  // kStored and kNotANumber: what the keyword stored, as the field holds it.
  ValueKind kind = ValueKind::kNone;
  std::int16_t number = 0;
  Text text;
};

// The first word of the line raised to upper case.
Text KeywordOf(const Text& line);

// Applies one configuration line to the settings and tells what it did: a
// comment or a line with no known keyword changes nothing.
LineEffect ApplyConfigLine(Settings& settings, const Text& line);

}  // namespace toval::config
