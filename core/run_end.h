// How a run ends early: unwinding to main with the exit code.
#pragma once

#include <string>

#include "support/short_text.h"

namespace toval {

// A foreseen end (fatal report 100, missing configuration 10), already
// reported on the console.
struct RunEnd {
  int code;
};

// A fatal error, raised where it is found: the driver reports `message`
// (the signal, the report lines, the unverified mark) and the run ends
// with 100.
struct FatalEnd {
  Text message;
};

// An unforeseen input/output failure: main prints
// "Runtime error N at PLACE." and ends with N.
struct IoFailure {
  int code;
  std::string place;
};

// Throws IoFailure{code, place} when `code` is not 0.
inline void CheckIo(int code, const char* place) {
  if (code != 0) throw IoFailure{code, place};
}

}  // namespace toval
