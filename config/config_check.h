// The check of the configuration values.
#pragma once

#include "run/run_state.h"

namespace toval::config {

enum class PathKind { kFile, kDirectory };

// True when the path can serve as its kind: a file path holds a "." and can
// be opened or created (it is created empty when missing); a directory path
// names an existing entry.
bool ProbePath(PathKind kind, const Text& path);

// The PACKET rule on every run, then the values in order when the mark is
// missing. Returns only when the configuration is acceptable.
void CheckConfig(RunState& state);

}  // namespace toval::config
