#pragma once
// The program's texts are fixed-length fields padded with blanks; two texts
// are the same when they differ only in trailing blanks.

#include <cstddef>
#include <string>
#include <string_view>

namespace zeno {

// A picture file's name, "ZENOPICc.BMP".
inline constexpr std::size_t picture_name_length = 12;
// The status text the parameter dialog returns.
inline constexpr std::size_t dialog_status_length = 128;
// A number as a dialog box holds it; the number reader looks no further.
inline constexpr std::size_t number_text_length = 128;
// The output directory.
inline constexpr std::size_t directory_length = 260;

// Pads or cuts `text` to exactly `length` characters.
inline std::string blank_padded(std::string_view text, std::size_t length) {
  std::string s(text.substr(0, length));
  s.resize(length, ' ');
  return s;
}

// `text` without its trailing blanks.
inline std::string_view trimmed(std::string_view text) {
  std::size_t n = text.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view{} : text.substr(0, n + 1);
}

// Equal but for trailing blanks.
inline bool same_text(std::string_view a, std::string_view b) { return trimmed(a) == trimmed(b); }

}  // namespace zeno
