// Fuzz target: the number layouts of the run log, the window title and the
// dialog. The input chooses a value (an extended-precision number, also
// taken as double, single precision and 32-bit integer), a field width, a
// count of decimals and of significant digits. Every layout must fill
// exactly its field, with asterisks or with a number that reads back as the
// value rounded as the layout says.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "driver/format.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace zeno;

struct Input {
  long double value = 0.0L;
  int width = 0;     // 0 .. 39
  int decimals = 0;  // 0 .. 24
  int digits = 1;    // 1 .. 17
  int32_t integer = 0;
};

// An extended value from 10 bytes, its integer bit made to agree with its
// exponent (the x87 treats other encodings as invalid operands).
long double extended_from(const uint8_t* bytes) {
  uint64_t significand = 0;
  uint16_t sign_exponent = 0;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&sign_exponent, bytes + 8, 2);
  const uint64_t integer_bit = uint64_t{1} << 63;
  if ((sign_exponent & 0x7FFF) != 0)
    significand |= integer_bit;
  else
    significand &= ~integer_bit;
  long double value = 0.0L;
  unsigned char storage[sizeof(long double)] = {};
  std::memcpy(storage, &significand, 8);
  std::memcpy(storage + 8, &sign_exponent, 2);
  std::memcpy(&value, storage, sizeof value);
  return value;
}

Input decode(const uint8_t* data, std::size_t size) {
  uint8_t bytes[17] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  Input in;
  in.value = extended_from(bytes);
  in.width = bytes[10] % 40;
  in.decimals = bytes[11] % 25;
  in.digits = 1 + bytes[12] % 17;
  std::memcpy(&in.integer, bytes + 13, 4);
  return in;
}

bool all_asterisks(const std::string& text) { return text.find_first_not_of('*') == std::string::npos; }

// The text without its leading and trailing blanks.
std::string stripped(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void check_fixed(const Input& in) {
  const std::string text = fixed_layout(in.value, in.width, in.decimals);
  ZENO_FUZZ_CHECK(text.size() == static_cast<std::size_t>(in.width));
  if (all_asterisks(text)) return;
  double back = 0.0;
  ZENO_FUZZ_CHECK(read_double(stripped(text), back));
  // Rounded to the decimals (within the 17 digits the value is taken from).
  const long double step = std::pow(10.0L, -in.decimals);
  const long double slack = std::fabs(in.value) * 1e-15L + std::fabs(static_cast<long double>(back)) * 2e-16L;
  ZENO_FUZZ_CHECK(std::fabs(static_cast<long double>(back) - in.value) <= step / 2 + slack);
}

void check_integer(const Input& in) {
  const std::string text = integer_layout(in.integer, in.width);
  ZENO_FUZZ_CHECK(text.size() == static_cast<std::size_t>(in.width));
  if (all_asterisks(text)) return;
  int32_t back = 0;
  ZENO_FUZZ_CHECK(read_int32(stripped(text), back) && back == in.integer);
}

void check_general(const Input& in, GeneralStyle style) {
  if (!(in.value > 0.0L) || !std::isfinite(in.value)) return;  // positive values only
  const std::string text = general_layout(in.value, in.width, in.digits, style);
  ZENO_FUZZ_CHECK(text.size() == static_cast<std::size_t>(in.width));
  // Asterisks, or no room at all for the fixed form's number.
  if (stripped(text).empty() || stripped(text).find('*') != std::string::npos) return;
  double back = 0.0;
  if (!read_double(stripped(text), back)) {
    // Only a value beyond the double range (or below it) may fail to read.
    ZENO_FUZZ_CHECK(in.value > 1e300L || in.value < 1e-300L);
    return;
  }
  if (in.value > 1e300L || in.value < 1e-300L) return;
  // The run log's form has `digits` significant digits, the title's one more;
  // the text is read back into a double.
  const long double relative = std::pow(10.0L, 1 - in.digits) + 4e-16L;
  ZENO_FUZZ_CHECK(zeno::fuzz::close(static_cast<long double>(back), in.value, relative));
}

void check_dialog_forms(const Input& in) {
  const double d = static_cast<double>(in.value);
  if (std::isfinite(d) && std::fabs(d) <= 1.797693134862315e308) {
    const std::string text = general_real_form(d);
    ZENO_FUZZ_CHECK(text.find(' ') == std::string::npos);
    double back = 0.0;
    ZENO_FUZZ_CHECK(read_double(text, back) && zeno::fuzz::close(back, d, 1e-15L));
  }
  const float f = static_cast<float>(in.value);
  if (std::isfinite(f)) {
    const std::string text = general_real_form(f);
    float back = 0.0f;
    ZENO_FUZZ_CHECK(read_float(text, back) && zeno::fuzz::close(back, f, 1e-6L));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Input in = decode(data, size);
  check_fixed(in);
  check_integer(in);
  check_general(in, GeneralStyle::run_log);
  check_general(in, GeneralStyle::title);
  check_dialog_forms(in);
  return 0;
}
