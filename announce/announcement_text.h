// What every kind of announcement text shares: text lines from the network
// mended so they stay text, the subject, and the closing lines.
#pragma once

#include "core/run_state.h"

namespace toval::announce {

// The last slot a text line may take, so that the empty line, the tear line
// and (when configured) the origin line still fit into the table.
int LastTextSlot(bool have_origin);

// The line with every byte 1 made "@": text from the network never starts
// a control line. Nothing else changes.
Text WithoutControlBytes(Text line);

// Stores the line in the next slot.
void AddLine(AnnouncementText& text, const Text& line);

// The first line from slot 1 on that holds a character other than the
// blank, cut before "REGISTRAT" in any case, blanks trimmed at both ends.
// Empty when no line holds text.
Text SubjectOf(const AnnouncementText& text);

// Takes the subject from the text lines, then adds the empty line, the tear
// line and, when configured, the origin line.
void FinishAnnouncement(const Settings& settings, AnnouncementText& text);

}  // namespace toval::announce
