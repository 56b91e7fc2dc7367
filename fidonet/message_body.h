// The announcement body shared by stored and packed messages.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/run_state.h"

namespace toval::fidonet {

// The body's lines: the download table, the rows, an empty line, the text
// lines (the last one, or an empty line when there is none, last).
std::vector<std::string> BodyLines(const FileListing& listing,
                                   const AnnouncementText& text);

// The lines joined by CR LF, then the blank, CR and NUL that end a message.
std::string JoinBody(const std::vector<std::string>& lines);

// The same for `lines` followed by `more`.
std::string JoinBody(std::span<const std::string> lines,
                     std::span<const std::string> more);

// The same, added to the end of `body`.
void AppendBody(std::string& body, std::span<const std::string> lines,
                std::span<const std::string> more);

// Lines 2 to 10 of the body: the download table, the rows, an empty line,
// the text lines, and the last line ending in blank, CR, NUL.
std::string AnnouncementBody(const FileListing& listing,
                             const AnnouncementText& text);

// The text with every NUL written as a blank, so that no NUL from outside
// ends a message or a header field early.
Text NulToBlank(const Text& text);

}  // namespace toval::fidonet
