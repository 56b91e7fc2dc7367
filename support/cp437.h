// Code page 437, the character set of DOS and of the older messages, as
// UTF-8: for a message that holds texts of both and must be one of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace toval::cp437 {

// The Unicode character that code page 437 shows for `byte`; a byte below
// 0x80 is the ASCII character it is.
char32_t CharacterOf(unsigned char byte);

// True when `text` holds a byte above 0x7F: a code page 437 text that
// differs from its UTF-8 form.
bool HasHighByte(std::string_view text);

// `text` read as code page 437, in UTF-8: each byte above 0x7F becomes the
// two or three bytes of its character; every other byte (the control
// bytes among them) stays as it is.
std::string ToUtf8(std::string_view text);

}  // namespace toval::cp437
