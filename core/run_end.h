// How a run ends early: unwinding to main with the exit code.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_error.h"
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
  // What the report's message leaves out, for the line on standard error:
  // the value or path concerned and why it failed, in the system's words
  // where it has any.
  std::string detail = {};
};

// An unforeseen input/output failure: main prints
// "Runtime error N at PLACE." and ends with N.
struct IoFailure {
  int code;
  std::string place;
  // Why, for the line on standard error: the path concerned when known,
  // and the system's words for the failure.
  std::string detail = {};
};

// Throws IoFailure{code, place} when `code` is not 0, with the system's
// words for it.
inline void CheckIo(int code, const char* place) {
  if (code != 0) {
    throw IoFailure{code, place, platform::ErrorTextFor(code)};
  }
}

// CheckIo for a failure on `path`, which the detail names.
inline void CheckIoAt(int code, const char* place, std::string_view path) {
  if (code != 0) {
    throw IoFailure{code, place,
                    std::string(path) + ": " + platform::ErrorTextFor(code)};
  }
}

}  // namespace toval
