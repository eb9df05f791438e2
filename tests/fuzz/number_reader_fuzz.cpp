// Fuzz target: the number reader. Any bytes go in, as a dialog box's text
// and as a command-line value (read whole). The readers must not crash or
// overflow; where both spans see the same text they agree; what an integer
// text reads as, the real reader reads too; and every value read shows in
// the dialog's texts as something that reads back to (nearly) itself.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/format.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace zeno;

template <typename T>
bool same(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool all_asterisks(const std::string& text) { return text.find_first_not_of('*') == std::string::npos; }

// The largest magnitude whose 16-digit text does not round above the
// largest double (and so reads back instead of overflowing).
constexpr double largest_shown_double = 1.797693134862315e308;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  double d_box = 0.0, d_whole = 0.0;
  float f_box = 0.0f, f_whole = 0.0f;
  int32_t i_box = 0, i_whole = 0;
  const bool d_box_ok = read_double(text, d_box);
  const bool d_ok = read_double(text, d_whole, TextSpan::whole);
  const bool f_box_ok = read_float(text, f_box);
  const bool f_ok = read_float(text, f_whole, TextSpan::whole);
  const bool i_box_ok = read_int32(text, i_box);
  const bool i_ok = read_int32(text, i_whole, TextSpan::whole);

  // Within the box's 128 characters, both spans read the same.
  if (size <= number_text_length) {
    ZENO_FUZZ_CHECK(d_box_ok == d_ok && same(d_box, d_whole));
    ZENO_FUZZ_CHECK(f_box_ok == f_ok && same(f_box, f_whole));
    ZENO_FUZZ_CHECK(i_box_ok == i_ok && i_box == i_whole);
  }
  if (d_ok) ZENO_FUZZ_CHECK(std::isfinite(d_whole));
  if (f_ok) ZENO_FUZZ_CHECK(std::isfinite(f_whole));

  // An integer text is a real text of the same value.
  if (i_ok) {
    double d = 0.0;
    ZENO_FUZZ_CHECK(read_double(text, d, TextSpan::whole) && d == i_whole);
    const std::string shown = angle_box_text(i_whole);
    int32_t back = 0;
    if (!all_asterisks(shown)) ZENO_FUZZ_CHECK(read_int32(shown, back) && back == i_whole);
  }

  // The dialog's texts of what was read read back.
  if (d_ok && std::fabs(d_whole) <= largest_shown_double) {
    double back = 0.0;
    ZENO_FUZZ_CHECK(read_double(general_real_form(d_whole), back));
    ZENO_FUZZ_CHECK(zeno::fuzz::close(back, d_whole, 1e-15L));
  }
  if (f_ok) {
    float back = 0.0f;
    ZENO_FUZZ_CHECK(read_float(general_real_form(f_whole), back));
    ZENO_FUZZ_CHECK(zeno::fuzz::close(back, f_whole, 1e-6L));
    const std::string shown = width_box_text(f_whole);
    ZENO_FUZZ_CHECK(shown.size() == 6);
    if (!all_asterisks(shown)) {
      ZENO_FUZZ_CHECK(read_float(shown, back));
      ZENO_FUZZ_CHECK(std::fabs(static_cast<long double>(back) - f_whole) <= 0.0051L);
    }
  }
  return 0;
}
