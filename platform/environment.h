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
// The directories of the current directory, as the system spells them,
// answer later lookups of their upper-case form for the rest of the run.
std::string FullPath(std::string_view path);

// Tells the lookups of the run that the directories of `typed`, a path as
// the user typed it (in its own case), are what its upper-case form means
// when they exist as typed: the spelling typed is the one meant, and is
// found without asking the system for the spellings of each component.
void NoteTypedPath(std::string_view typed);

}  // namespace toval::platform
