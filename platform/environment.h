// Process environment: the search path and full-path expansion.
#pragma once

#include <string>
#include <string_view>

namespace toval::platform {

// PATH in DOS form: at most its first 255 characters, ";" between entries.
// Empty when PATH is unset.
std::string DosPathVariable();

// The value of the environment variable `name`; empty when it is unset.
std::string EnvironmentValue(const std::string& name);

// `path` made absolute from the current directory, "." and ".." resolved
// textually, "a"-"z" raised; "/" between its parts. Empty for an empty path.
std::string FullPath(std::string_view path);

}  // namespace toval::platform
