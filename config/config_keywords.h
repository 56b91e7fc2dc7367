// The configuration keywords: one table of keyword, field, value form and
// conversion, and the reading of one line against it.
#pragma once

#include "run/run_state.h"

namespace toval::config {

// The first word of the line raised to upper case.
Text KeywordOf(const Text& line);

// Applies one configuration line to the settings: a comment or a line with
// no known keyword changes nothing.
void ApplyConfigLine(Settings& settings, const Text& line);

}  // namespace toval::config
