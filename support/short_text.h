// Fixed-capacity 8-bit text. Every store cuts the text to the capacity;
// joining cuts the result at 255 characters. NUL is an ordinary character.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace toval {

inline constexpr std::size_t kMaxTextLength = 255;

template <std::size_t Capacity>
class ShortText {
  static_assert(Capacity >= 1 && Capacity <= kMaxTextLength,
                "ShortText capacity must be 1 to 255");

 public:
  static constexpr std::size_t kCapacity = Capacity;

  ShortText() = default;
  ShortText(std::string_view text) { Assign(text); }  // NOLINT: cuts
  ShortText(const char* text) { Assign(std::string_view(text)); }  // NOLINT
  template <std::size_t Other>
  ShortText(const ShortText<Other>& text) {  // NOLINT: cuts to this capacity
    Assign(text.view());
  }
  // `first` followed by `second`, cut to the capacity.
  ShortText(std::string_view first, std::string_view second) {
    const std::size_t from_first = std::min(first.size(), Capacity);
    const std::size_t from_second =
        std::min(second.size(), Capacity - from_first);
    for (std::size_t i = 0; i < from_first; ++i) chars_[i] = first[i];
    for (std::size_t i = 0; i < from_second; ++i) {
      chars_[from_first + i] = second[i];
    }
    length_ = static_cast<std::uint8_t>(from_first + from_second);
  }

  ShortText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  ShortText& operator=(const char* text) {
    Assign(std::string_view(text));
    return *this;
  }
  template <std::size_t Other>
  ShortText& operator=(const ShortText<Other>& text) {
    Assign(text.view());
    return *this;
  }

  std::string_view view() const { return {chars_.data(), length_}; }
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

  // Character at position `pos`, counting from 1. Positions outside the
  // text give NUL.
  char At(std::size_t pos) const {
    return pos >= 1 && pos <= length_ ? chars_[pos - 1] : '\0';
  }
  // Replaces the character at position `pos` (1-based) inside the text;
  // positions outside the text are ignored.
  void Set(std::size_t pos, char c) {
    if (pos >= 1 && pos <= length_) chars_[pos - 1] = c;
  }

  // Empties the text and zeroes every byte, as a DOS record clear does.
  void Clear() {
    chars_.fill('\0');
    length_ = 0;
  }

  friend bool operator==(const ShortText& a, std::string_view b) {
    return a.view() == b;
  }
  template <std::size_t Other>
  friend bool operator==(const ShortText& a, const ShortText<Other>& b) {
    return a.view() == b.view();
  }

 private:
  void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(text.size() < Capacity ? text.size()
                                                               : Capacity);
    for (std::size_t i = 0; i < length_; ++i) chars_[i] = text[i];
  }

  std::array<char, Capacity> chars_{};
  std::uint8_t length_ = 0;
};

// The general text of the utilities: the largest capacity.
using Text = ShortText<kMaxTextLength>;

// Joins two texts, cutting the result at 255 characters.
inline Text JoinText(std::string_view a, std::string_view b) {
  return Text(a, b);
}

template <std::size_t A, std::size_t B>
Text operator+(const ShortText<A>& a, const ShortText<B>& b) {
  return JoinText(a.view(), b.view());
}
template <std::size_t A>
Text operator+(const ShortText<A>& a, std::string_view b) {
  return JoinText(a.view(), b);
}
template <std::size_t A>
Text operator+(std::string_view a, const ShortText<A>& b) {
  return JoinText(a, b.view());
}
template <std::size_t A>
Text operator+(const ShortText<A>& a, const char* b) {
  return JoinText(a.view(), std::string_view(b));
}
template <std::size_t A>
Text operator+(const char* a, const ShortText<A>& b) {
  return JoinText(std::string_view(a), b.view());
}
template <std::size_t A>
Text operator+(const ShortText<A>& a, char b) {
  return JoinText(a.view(), std::string_view(&b, 1));
}

}  // namespace toval
