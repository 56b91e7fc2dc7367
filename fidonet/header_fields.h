// The header fields the sysop shapes (TONAME, FROMNAME, SUBJECT), for a
// single announcement and for a digest alike.
#pragma once

#include <string_view>

#include "core/run_state.h"
#include "support/header_text.h"

namespace toval::fidonet {

// To: TONAME as given, cut to its 35 bytes at its last blank (hard at the
// field's end when it has none, trailing blanks removed); "All" without
// TONAME. `utf8`: the message is UTF-8, so no cut falls inside a character.
ShortText<35> ShapedTo(const Settings& settings, bool utf8);

// From: FROMNAME as ShapedTo cuts TONAME; without FROMNAME the SYSOP name
// in proper case, cut hard at 35 bytes.
ShortText<35> ShapedFrom(const Settings& settings, bool utf8);

// The facts of one release for the subject template: %D the description's
// subject, %F its first file (the description file's inbound name when no
// file has come), %E its file echo, %N 1. The views point into `listing`
// and `text`.
header_text::SubjectFacts SubjectFactsOf(const FileListing& listing,
                                         const AnnouncementText& text);

// The subject. Without SUBJECT: `facts.description` cut hard at 71 bytes,
// byte for byte the subject of a description. With SUBJECT: the template
// with %D (the description's subject cut the same way, but never inside a
// UTF-8 character), %F, %E, %N, %% replaced, NULs made blanks, then cut to
// 71 bytes at its last blank. A digest passes its own facts (the first
// release's, with its count) and its default template in `fallback`.
ShortText<71> ShapedSubject(const Settings& settings,
                            const header_text::SubjectFacts& facts, bool utf8,
                            std::string_view fallback = {});

}  // namespace toval::fidonet
