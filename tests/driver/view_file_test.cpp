// View files: what write_view writes reads back as the same case parameters
// bit for bit, and a picture computed again from a .zeno file or from the
// PNG the picture was exported to is the same picture file byte for byte.
// Bad view texts and bad files each give one clear line.

#include "driver/view_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "driver/case.hpp"
#include "driver/case_rules.hpp"
#include "driver/deep_zoom.hpp"
#include "driver/picture_export.hpp"
#include "driver/picture_shelf.hpp"
#include "driver/png_file.hpp"
#include "platform/null_runtime.hpp"
#include "support/param_name.hpp"
#include "test_support.hpp"

namespace zeno {
namespace {

using test::Bmp;
using test::CurrentDirectory;
using test::TempDir;

// --- a view described by what the user chooses ---

struct ViewCase {
  // Names the instantiated test and its failure messages; the picture round trip also looks for
  // "past_the_ceiling" in it to decide whether the deep engine is expected.
  std::string name;
  int32_t width = 800;  // one of the four sizes, or a size a runtime granted
  int32_t height = 600;
  // False is the 236-colour mode, which the documented text writes as "colors = 236".
  bool sixteen_colors = false;
  Algorithm algorithm = Algorithm::escape;
  // Passed with the algorithm to set_algorithm; deep_case always sets 30 here, whatever the
  // algorithm.
  int32_t degrees = 0;
  bool border = false;
  // Kept even when the border is off, so a round trip must carry it through unchanged
  // (border_off_keeps_its_width).
  float border_width = 0.15f;
  double center_x = -0.7454298994;
  double center_y = 0.11300779474;
  // With -1.0f the magnification is the ceiling itself; with -700.0f it is the ceiling divided by
  // 700.
  float magnification = 0.9f;  // negative: the magnification ceiling divided by -magnification
  // A deep view when `deep_magnification` is not empty.
  std::string deep_x{};
  std::string deep_y{};
  std::string deep_magnification{};
  // Read only for deep views, where params_of hands it to set_deep_view.
  int32_t iterations = 0;
};

// A deep view of `size` pixels with these texts.
ViewCase deep_case(std::string name, int32_t width, int32_t height, std::string x, std::string y, std::string m,
                   int32_t iterations, Algorithm algorithm = Algorithm::escape) {
  // The float centre and magnification keep the start-up defaults here; set_deep_view in params_of
  // later replaces them with values rounded from the texts.
  ViewCase c{std::move(name), width, height, false, algorithm, 30};
  c.deep_x = std::move(x);
  c.deep_y = std::move(y);
  c.deep_magnification = std::move(m);
  c.iterations = iterations;
  return c;
}

// gtest finds this overload by argument lookup and prints the parameter as its name instead of its
// bytes.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

// Builds the parameters in an order the later steps rely on: the ceiling is set before the
// magnification reads it, and the deep view is set last so its rounded values replace the plain
// centre and magnification.
CaseParameters params_of(const ViewCase& c) {
  CaseParameters p;
  set_picture_size(p, c.width, c.height);
  // Only a size from the resolutions table gets a resolution code; a granted size such as 700x500
  // keeps what set_picture_size left.
  for (const Resolution& r : resolutions)
    if (r.width == c.width && r.height == c.height) set_resolution(p, r.code);
  set_color_mode(p, c.sixteen_colors);
  p.screen_mode_code[1] = screen_mode_digit(c.sixteen_colors);
  // Must run before the magnification below, which divides max_magnification when c.magnification
  // is negative.
  set_magnification_ceiling(p);
  set_algorithm(p, c.algorithm, c.degrees);
  p.border_enabled = c.border;
  p.border_width = c.border_width;
  mark_border(p);
  p.center_x = c.center_x;
  p.center_y = c.center_y;
  // Worked example: magnification -700.0f gives max_magnification / 700; any positive value is
  // copied as it is.
  p.magnification = c.magnification < 0.0f ? p.max_magnification / -c.magnification : c.magnification;
  // An empty deep magnification text means a plain view, and set_deep_view is skipped.
  if (!c.deep_magnification.empty()) set_deep_view(p, c.deep_x, c.deep_y, c.deep_magnification, c.iterations);
  return p;
}

template <typename T>
auto bits(T v) {
  if constexpr (sizeof(T) == 8)
    return std::bit_cast<uint64_t>(v);
  else
    return std::bit_cast<uint32_t>(v);
}

// Every field but the output directory, floating-point ones by their bits.
void expect_same_params(const CaseParameters& want, const CaseParameters& got) {
  EXPECT_EQ(got.resolution_code, want.resolution_code);
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_EQ(got.sixteen_colors, want.sixteen_colors);
  EXPECT_EQ(got.last_color_index, want.last_color_index);
  EXPECT_EQ(got.screen_mode_code, want.screen_mode_code);
  EXPECT_EQ(got.algorithm_code, want.algorithm_code);
  EXPECT_EQ(got.angle, want.angle);
  EXPECT_EQ(got.border_enabled, want.border_enabled);
  EXPECT_EQ(bits(got.border_width), bits(want.border_width));
  // The decimals are streamed so a failing bit comparison shows readable values.
  EXPECT_EQ(bits(got.center_x), bits(want.center_x)) << got.center_x << " " << want.center_x;
  EXPECT_EQ(bits(got.center_y), bits(want.center_y)) << got.center_y << " " << want.center_y;
  EXPECT_EQ(bits(got.magnification), bits(want.magnification)) << got.magnification << " " << want.magnification;
  EXPECT_EQ(bits(got.max_magnification), bits(want.max_magnification));
  EXPECT_EQ(got.deep.enabled, want.deep.enabled);
  EXPECT_EQ(got.deep.center_x, want.deep.center_x);
  EXPECT_EQ(got.deep.center_y, want.deep.center_y);
  EXPECT_EQ(got.deep.magnification, want.deep.magnification);
  EXPECT_EQ(got.deep.iteration_limit, want.deep.iteration_limit);
}

// --- the text round trip ---

class ViewTextRoundTrip : public ::testing::TestWithParam<ViewCase> {};

// Write, read back without warnings, compare every field, write again and compare texts, then ask
// same_view: writing is expected to be stable after a single round.
TEST_P(ViewTextRoundTrip, ReadsBackTheSameParametersBitForBit) {
  const CaseParameters want = params_of(GetParam());
  const std::string text = write_view(want, "ZENOPIC7.BMP");
  const ViewReading reading = read_view(text);
  ASSERT_TRUE(reading.view) << reading.error << "\n" << text;
  EXPECT_TRUE(reading.warnings.empty());
  expect_same_params(want, reading.view->params);
  EXPECT_EQ(reading.view->picture_name, "ZENOPIC7.BMP");
  EXPECT_EQ(write_view(reading.view->params, "ZENOPIC7.BMP"), text);
  EXPECT_TRUE(same_view(want, reading.view->params));
}

// One nextafter step toward zero gives the neighbouring double, which differs from the literal
// only in its last bit.
const double zoomed_x = std::nextafter(-0.7454298994, 0.0);  // needs all 17 digits

// Covers both colour modes, all three algorithms, an angle of 720, a border with negative width,
// centres on their bounds, the ceiling, negative zero, 1e-300, a granted size and deep views with
// long texts.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewTextRoundTrip,
    ::testing::Values(ViewCase{"start_up_view"},
                      ViewCase{"integer_16_colors_1024", 1024, 768, true, Algorithm::integer, 0, false, 0.15f, -0.1, 0.9,
                               12.0f},
                      ViewCase{"azimuthal_45_border_1280", 1280, 1024, false, Algorithm::azimuthal, 45, true, 0.3f},
                      ViewCase{"azimuthal_360_16_colors_640", 640, 480, true, Algorithm::azimuthal, 720},
                      ViewCase{"escape_border_negative_width", 800, 600, false, Algorithm::escape, 0, true, -0.5f},
                      ViewCase{"border_off_keeps_its_width", 800, 600, false, Algorithm::integer, 0, false, 1.25f},
                      ViewCase{"on_the_bounds", 640, 480, false, Algorithm::escape, 0, false, 0.15f, -2.0, 1.5, 0.125f},
                      ViewCase{"upper_bounds", 640, 480, false, Algorithm::escape, 0, false, 1.5f, 0.75, -1.5, 1.0f},
                      ViewCase{"at_the_ceiling", 640, 480, false, Algorithm::escape, 0, false, 0.15f, -0.75, 0.1, -1.0f},
                      ViewCase{"rounded_spacing", 800, 600, true, Algorithm::integer, 0, true, 0.15f, -0.743643887037151,
                               0.13182590420533, -700.0f},
                      ViewCase{"all_seventeen_digits", 800, 600, false, Algorithm::escape, 0, false, 0.15f, zoomed_x,
                               0.11300779474000001, 123456.7f},
                      ViewCase{"negative_zero_and_tiny", 800, 600, false, Algorithm::escape, 0, false, 0.15f, -0.0,
                               1e-300, 1.0f},
                      ViewCase{"granted_size", 700, 500, true, Algorithm::azimuthal, 90},
                      deep_case("deep_1e50", 800, 600, "-0.74364388703715870475219150611477",
                                "0.13182590420531197049313205638215", "1e50", 200000),
                      deep_case("deep_1e4899_with_300_digits", 1024, 768, "-1." + std::string(299, '7'),
                                "+0.0" + std::string(299, '3') + "e-2", "3.16227766016837933199889354443e4899", 0,
                                Algorithm::azimuthal),
                      deep_case("deep_below_the_ceiling", 640, 480, "-0.75000000000000000000000000001", "0.1", "1000",
                                0)),
    test::ParamName());

// Deep texts are written verbatim, while the float layout fields are rounded from them: the x text
// becomes -0.75, 1e-400 underflows to +0.0, and 2.5e60 is beyond float range.
TEST(ViewText, DeepViewsKeepTheirTextsAndRoundThemForTheLayouts) {
  const CaseParameters p =
      params_of(deep_case("deep", 800, 600, "-0.75000000000000000000000000001", "1e-400", "2.5e60", 123));
  const std::string text = write_view(p);
  EXPECT_NE(text.find("deep = on\ncenter-x = -0.75000000000000000000000000001\ncenter-y = 1e-400\n"
                      "magnification = 2.5e60\niterations = 123\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(p.center_x, -0.75);
  // Compared by bits, so the underflowed centre must be +0.0 and not -0.0.
  EXPECT_EQ(bits(p.center_y), bits(0.0));
  // Out-of-range magnification is clamped to the largest float rather than becoming infinity.
  EXPECT_EQ(p.magnification, std::numeric_limits<float>::max());
}

// Pins the exact text: the header, the key order, 250 written without a decimal point, and the
// picture line last.
TEST(ViewText, LooksAsDocumented) {
  ViewCase c{"documented", 800, 600, false, Algorithm::azimuthal, 45, true, 0.15f};
  c.magnification = 250.0f;
  EXPECT_EQ(write_view(params_of(c), "ZENOPIC0.BMP"),
            "ZenoPlot view 1\n"
            "size = 800x600\n"
            "colors = 236\n"
            "algorithm = azimuthal\n"
            "angle = 45\n"
            "border = on\n"
            "border-width = 0.15\n"
            "center-x = -0.7454298994\n"
            "center-y = 0.11300779474\n"
            "magnification = 250\n"
            "picture = ZENOPIC0.BMP\n");
}

// The text has a UTF-8 byte order mark, CRLF endings, a comment line, a blank line, padded values
// and keys in any order, and it still reads.
TEST(ViewText, HandWrittenViewsMayOmitWhatHasADefault) {
  const ViewReading r = read_view(
      "\xEF\xBB\xBFZenoPlot view 1\r\n"
      "# my favourite\r\n"
      "\r\n"
      "  magnification = 250  \r\n"
      "center-y = 0.1\r\n"
      "center-x = -0.75\r\n"
      "algorithm = integer\r\n"
      "colors = 16\r\n"
      "size = 640x480\r\n");
  ASSERT_TRUE(r.view) << r.error;
  const CaseParameters& p = r.view->params;
  EXPECT_EQ(p.width, 640);
  // Sixteen colours give the screen mode code {'V', '1'}.
  EXPECT_EQ(p.screen_mode_code, (std::array<char, 2>{'V', '1'}));
  // The integer algorithm's code carries a trailing space as its second character.
  EXPECT_EQ(p.algorithm_code, (std::array<char, 2>{'I', ' '}));
  // With no angle key and a non-azimuthal algorithm the angle reads as -1.
  EXPECT_EQ(p.angle, -1);
  EXPECT_FALSE(p.border_enabled);
  EXPECT_EQ(p.border_width, 0.15f);
  EXPECT_EQ(p.magnification, 250.0f);
  EXPECT_TRUE(r.view->picture_name.empty());
}

// A value longer than a dialog box holds is read with all its digits: the
// exponent at its end counts.
TEST(ViewText, LongValuesAreReadWhole) {
  // "1." followed by 130 zeros and "e2" is 100; cutting the value short would drop the exponent
  // and read 1.
  const std::string hundred = "1." + std::string(130, '0') + "e2";
  // 150 zeros before the final 1 put the difference far below double precision, so center-x reads
  // as exactly -0.75.
  const ViewReading r = read_view("ZenoPlot view 1\nsize = 640x480\ncolors = 236\nalgorithm = escape\n"
                                  "center-x = -0.75" + std::string(150, '0') + "1\ncenter-y = 0.1\n"
                                  "magnification = " + hundred + "\n");
  ASSERT_TRUE(r.view) << r.error;
  EXPECT_EQ(r.view->params.magnification, 100.0f);
  EXPECT_EQ(r.view->params.center_x, -0.75);
}

TEST(ViewText, UnknownKeysAreSkippedWithAWarningNamingTheLine) {
  std::string text = write_view(CaseParameters{});
  text += "zoom = 3\n";
  const ViewReading r = read_view(text);
  ASSERT_TRUE(r.view) << r.error;
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "line 10: unknown key \"zoom\" skipped");
}

// --- bad view texts: one clear line each ---

struct BadText {
  std::string name;
  std::string text;
  // Compared whole against the reader's error.
  std::string error;
};

void PrintTo(const BadText& c, std::ostream* os) { *os << c.name; }

class BadViewText : public ::testing::TestWithParam<BadText> {};

// Each bad text must give no view and exactly the expected error line.
TEST_P(BadViewText, GivesOneLineNamingWhatIsWrong) {
  const ViewReading r = read_view(GetParam().text);
  EXPECT_FALSE(r.view);
  EXPECT_EQ(r.error, GetParam().error);
}

// Holds every key an escape view needs, with no angle, border or deep keys.
const std::string good_body =
    "size = 800x600\ncolors = 236\nalgorithm = escape\ncenter-x = -0.75\ncenter-y = 0.1\nmagnification = 2\n";
const std::string good = "ZenoPlot view 1\n" + good_body;

INSTANTIATE_TEST_SUITE_P(
    Cases, BadViewText,
    ::testing::Values(
        BadText{"empty", "", "empty: a view begins with \"ZenoPlot view 1\""},
        BadText{"blank", " \n\n", "empty: a view begins with \"ZenoPlot view 1\""},
        BadText{"unknown_version", "ZenoPlot view 2\n" + good_body,
                "line 1: view format version 2; this ZenoPlot reads version 1"},
        BadText{"not_a_view", "size = 800x600\n", "line 1: not a ZenoPlot view: the first line must be \"ZenoPlot view 1\""},
        BadText{"key_twice", good + "center-x = -0.5\n", "line 8: center-x given twice (first on line 5)"},
        BadText{"center_out_of_range", "ZenoPlot view 1\nsize = 800x600\ncolors = 236\nalgorithm = escape\n"
                                       "center-x = 3\ncenter-y = 0.1\nmagnification = 2\n",
                "line 5: center-x = 3: allowed: a number from -2 to 0.75"},
        BadText{"magnification_out_of_range",
                "ZenoPlot view 1\nsize = 800x600\ncolors = 236\nalgorithm = escape\ncenter-x = -0.75\ncenter-y = 0.1\n"
                "magnification = 2e13\n",
                "line 7: magnification = 2e13: allowed: a number from 0.125 to 1.4073749e+13"},
        BadText{"border_width_out_of_range", good + "border = on\nborder-width = 2\n",
                "line 9: border-width = 2: allowed: a number from -99.99 to 1.5"},
        BadText{"not_a_number", "ZenoPlot view 1\nsize = 800x600\ncolors = 236\nalgorithm = escape\n"
                                "center-x = -0.75\ncenter-y = one\nmagnification = 2\n",
                "line 6: center-y = one: allowed: a number from -1.5 to 1.5"},
        BadText{"no_equals_sign", good + "border on\n", "line 8: expected key = value, found \"border on\""},
        BadText{"no_value", good + "border =\n", "line 8: border without a value"},
        BadText{"missing_key", "ZenoPlot view 1\nsize = 800x600\ncolors = 236\nalgorithm = escape\n",
                "line 4: the view ends without center-x"},
        BadText{"azimuthal_without_angle",
                "ZenoPlot view 1\nsize = 800x600\ncolors = 236\nalgorithm = azimuthal\ncenter-x = -0.75\n"
                "center-y = 0.1\nmagnification = 2\n",
                "line 7: the view ends without angle"},
        BadText{"bad_size", "ZenoPlot view 1\nsize = 800 x 600\n",
                "line 2: size = 800 x 600: allowed: WIDTHxHEIGHT, from 1x1 to 1280x1024 (the dialog offers 640x480, "
                "800x600, 1024x768 and 1280x1024)"},
        BadText{"bad_colors", "ZenoPlot view 1\nsize = 800x600\ncolors = 256\n", "line 3: colors = 256: allowed: 16 or 236"},
        BadText{"border_neither_on_nor_off", good + "border = yes\n", "line 8: border = yes: allowed: on or off"},
        BadText{"deep_neither_on_nor_off", good + "deep = maybe\n", "line 8: deep = maybe: allowed: on or off"},
        BadText{"deep_center_a_hair_beyond_its_bound",
                "ZenoPlot view 1\nsize = 800x600\ncolors = 236\nalgorithm = escape\ndeep = on\n"
                "center-x = 0.75000000000000000000000000001\ncenter-y = 0.1\nmagnification = 1e30\n",
                "line 6: center-x = 0.75000000000000000000000000001: allowed: a decimal number from -2 to 0.75"},
        BadText{"deep_center_not_decimal",
                "ZenoPlot view 1\nsize = 800x600\ncolors = 236\nalgorithm = escape\ndeep = on\n"
                "center-x = -0.75\ncenter-y = 0.1x\nmagnification = 1e30\n",
                "line 7: center-y = 0.1x: allowed: a decimal number from -1.5 to 1.5"},
        BadText{"deep_magnification_beyond_1e4900", good.substr(0, good.size() - 18) + "magnification = 1e4901\ndeep = on\n",
                "line 7: magnification = 1e4901: allowed: a decimal number from 0.125 to 1e4900"},
        BadText{"deep_iterations_zero", good + "deep = on\niterations = 0\n",
                "line 9: iterations = 0: allowed: a whole number from 1 to 100000000"}),
    test::ParamName());

// --- pictures: computed, exported, loaded, computed again ---

class ViewPictureRoundTrip : public ::testing::TestWithParam<ViewCase> {
 protected:
  // Installs the null runtime, constructed before this body, for every compute call in the test.
  ViewPictureRoundTrip() { install_runtime(&runtime_); }
  // Uninstalls it before runtime_ is destroyed, so no later test sees a pointer to it.
  ~ViewPictureRoundTrip() override { install_runtime(nullptr); }

  // Computes the picture of `params` in `dir` (the first free name there)
  // and returns its file's path; `shelf`, when given, sees the picture.
  std::filesystem::path compute(const CaseParameters& params, const TempDir& dir, PictureShelf* shelf = nullptr) {
    // Switches the working directory for this scope, so the picture file is created inside dir.
    CurrentDirectory cd(dir.path());
    Session s;
    s.threads = 2;
    s.params = params;
    // The shelf is installed before computing so it sees the picture as it is made.
    if (shelf != nullptr) shelf->install(s);
    compute_picture(s);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can return only from void functions.
    EXPECT_TRUE(s.loop.picture_complete);
    // Copied before close_program_files closes the session's files.
    const std::string path = s.picture.path;
    close_program_files(s);
    return path;
  }

  NullRuntime runtime_;
  // Holds the first computation; each recomputation below uses a fresh TempDir, so its first free
  // name is again the first one.
  TempDir dir_;
};

TEST_P(ViewPictureRoundTrip, FromTheViewFileAndFromThePngTheSamePictureFile) {
  const CaseParameters params = params_of(GetParam());
  // The views named so lie past the ceiling: the deep engine computes them.
  EXPECT_EQ(runs_deep_engine(params), GetParam().name.find("past_the_ceiling") != std::string::npos);
  PictureShelf shelf;
  const std::filesystem::path original = compute(params, dir_, &shelf);
  const std::vector<uint8_t> want = test::read_bytes(original);

  // A view text is expected once the picture is complete.
  ASSERT_TRUE(shelf.view_text());
  test::write_text(dir_ / "view.zeno", *shelf.view_text());
  ASSERT_TRUE(shelf.export_png((dir_ / "picture.png").string()));

  // Both the .zeno file and the PNG must give the same parameters, and a picture recomputed from
  // them must match the original file byte for byte.
  for (const char* source : {"view.zeno", "picture.png"}) {
    SCOPED_TRACE(source);
    const ViewReading reading = read_view_file((dir_ / source).string());
    ASSERT_TRUE(reading.view) << reading.error;
    // The first picture in an empty directory is ZENOPIC0.BMP.
    EXPECT_EQ(reading.view->picture_name, "ZENOPIC0.BMP");
    expect_same_params(params, reading.view->params);
    TempDir again;
    EXPECT_EQ(test::read_bytes(compute(reading.view->params, again)), want);
  }

  // The PNG shows the picture file's pixels in the picture file's colours.
  const PngReading png = read_png((dir_ / "picture.png").string(), true);
  ASSERT_TRUE(png.picture) << png.error;
  // The original picture file is the reference: size, palette and each index in row-major order.
  const Bmp bmp = Bmp::parse(want);
  ASSERT_EQ(png.picture->width, bmp.width);
  ASSERT_EQ(png.picture->height, bmp.height);
  EXPECT_EQ(png.picture->colors, bmp.palette);
  for (int r = 0; r < bmp.height; ++r)
    for (int c = 0; c < bmp.width; ++c)
      ASSERT_EQ(png.picture->indices[static_cast<std::size_t>(r * bmp.width + c)], bmp.index(c, r)) << c << "," << r;
}

// Small sizes, each algorithm and colour mode, a border, deep views below and past the ceiling,
// and negative magnifications that take the rounded spacing branch.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewPictureRoundTrip,
    ::testing::Values(
        ViewCase{"escape_236_across_the_axis", 96, 72, false, Algorithm::escape, 0, false, 0.15f, -0.75, 0.1, 0.5f},
        ViewCase{"escape_border_16", 96, 72, true, Algorithm::escape, 0, true, 0.4f, -0.7454, 0.113, 60.0f},
        ViewCase{"integer_236", 80, 60, false, Algorithm::integer, 0, false, 0.15f, -0.1, 0.9, 12.0f},
        ViewCase{"azimuthal_30_border_236", 80, 60, false, Algorithm::azimuthal, 30, true, 0.15f, zoomed_x,
                 0.11300779474, 3000.0f},
        ViewCase{"azimuthal_200_16", 80, 60, true, Algorithm::azimuthal, 200, false, 0.15f, 0.2816, 0.5301, 9.5f},
        deep_case("deep_below_the_ceiling", 64, 48, "-0.7500000000000000000000000000000001",
                  "0.1000000000000000055511151231257827021181583404541015625", "0.5", 0),
        // Past the ceiling: the deep engine computes it (near c = i).
        deep_case("deep_past_the_ceiling", 64, 48, "0.0000000000000000000000000000000000000001", "1", "1e20", 0),
        deep_case("deep_past_the_ceiling_with_its_limit", 64, 48, "-0.000000000000000000001", "1.0000000000000000000002",
                  "3.5e21", 3000),
        ViewCase{"rounded_spacing_236", 64, 48, false, Algorithm::escape, 0, false, 0.15f, 0.3, 0.05, -2.0f},
        ViewCase{"rounded_spacing_integer_border_16", 64, 48, true, Algorithm::integer, 0, true, 0.15f,
                 -0.743643887037151, 0.13182590420533, -900.0f}),
    test::ParamName());

// A rotated palette goes into the PNG as last shown; the pixels stay.
TEST(PictureShelf, ExportsThePaletteAsLastShown) {
  NullRuntime runtime;
  install_runtime(&runtime);
  TempDir dir;
  CurrentDirectory cd(dir.path());
  Session s;
  s.params = params_of(ViewCase{"small", 64, 48, true, Algorithm::escape, 0, false, 0.15f, -0.75, 0.1, 0.5f});
  PictureShelf shelf;
  shelf.install(s);
  // Before any picture is computed there is no view text.
  EXPECT_FALSE(shelf.view_text());
  compute_picture(s);
  ASSERT_TRUE(shelf.has_picture());
  EXPECT_EQ(shelf.picture_name(), "ZENOPIC0.BMP");
  // Compared with the canonical form, since the temporary path may reach the directory through
  // links.
  EXPECT_EQ(shelf.directory(), std::filesystem::canonical(dir.path()).string());

  Palette rotated = s.palette;
  // std::rotate over entries 1 to 14 moves entry 14 to position 1 and shifts 1 to 13 up by one;
  // entry 0 and entries from 15 on stay.
  std::rotate(rotated.entries.begin() + 1, rotated.entries.begin() + 14, rotated.entries.begin() + 15);
  s.palette = rotated;
  // The rotation is reported through the session's hook before exporting; the PNG below must carry
  // the rotated entries.
  s.on_palette_rotated(s);
  ASSERT_TRUE(shelf.export_png((dir / "rotated.png").string()));
  close_program_files(s);

  const PngReading png = read_png((dir / "rotated.png").string(), true);
  ASSERT_TRUE(png.picture) << png.error;
  // Sixteen colours, so the PNG holds the first 16 palette entries.
  EXPECT_EQ(png.picture->colors, std::vector<uint32_t>(rotated.entries.begin(), rotated.entries.begin() + 16));
  // Rotation changes colours only: the indices still equal those of the picture file.
  EXPECT_EQ(png.picture->indices, read_picture_file((dir / "ZENOPIC0.BMP").string()).indices);

  // The next picture is not offered until it is complete.
  s.interaction.stop_requested.store(true);
  s.on_row_done = [&](int, int) { s.interaction.stop_requested.store(true); };
  compute_picture(s);
  EXPECT_FALSE(shelf.has_picture());
  EXPECT_FALSE(shelf.export_png((dir / "none.png").string()));
  // The name has already advanced to the next picture although nothing is offered.
  EXPECT_EQ(shelf.picture_name(), "ZENOPIC1.BMP");
  close_program_files(s);
  install_runtime(nullptr);
}

// --- bad files ---

// The chunks of a PNG without those of the types in `dropped`.
std::vector<uint8_t> without_chunks(const std::vector<uint8_t>& png, const std::set<std::string>& dropped) {
  // A PNG starts with an 8-byte signature; each chunk is a 4-byte big-endian length, a 4-byte
  // type, the data and a 4-byte CRC, hence the 12 bytes added to length.
  std::vector<uint8_t> out(png.begin(), png.begin() + 8);
  // The loop stops once fewer than 12 bytes, one empty chunk, remain.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::size_t end = at + 12 + length;
    // Kept chunks are copied whole, CRC included.
    if (dropped.count(type) == 0) out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at), png.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  return out;
}

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // The bytes go through the text writer unchanged.
  test::write_text(path, std::string(bytes.begin(), bytes.end()));
}

TEST(ViewFiles, BadFilesGiveOneClearLineEach) {
  TempDir dir;
  IndexedPicture picture;
  picture.width = 3;
  picture.height = 2;
  picture.indices = {0, 1, 2, 2, 1, 0};
  picture.colors = {0x000000, 0xFF0000, 0xFFFFFF};
  // A 3x2, three-colour picture carrying the text written for default parameters; every variant
  // below starts from these bytes.
  write_png((dir / "ours.png").string(), picture, write_view(CaseParameters{}));
  const std::vector<uint8_t> ours = test::read_bytes(dir / "ours.png");
  // Another program's PNG has no view; one that knows no iTXt keeps the tEXt copy.
  write_bytes(dir / "foreign.png", without_chunks(ours, {"iTXt", "tEXt"}));
  // Without iTXt only the tEXt copy remains, and it still reads as a view.
  write_bytes(dir / "retouched.png", without_chunks(ours, {"iTXt"}));
  // Dropping 20 bytes removes the 12-byte IEND chunk and the end of the chunk before it.
  write_bytes(dir / "truncated.png", std::vector<uint8_t>(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(ours.size() - 20)));
  std::vector<uint8_t> damaged = ours;
  damaged[damaged.size() - 30] ^= 0x55;  // inside the image data
  write_bytes(dir / "damaged.png", damaged);
  test::write_text(dir / "empty.zeno", "");
  test::write_text(dir / "version.zeno", "ZenoPlot view 7\n" + good_body);
  test::write_text(dir / "twice.zeno", good + "colors = 16\n");
  test::write_text(dir / "range.zeno", good + "border = on\nborder-width = 9\n");

  struct Want {
    const char* file;
    std::string error;
  };
  for (const Want& w : {Want{"ours.png", ""},
                        Want{"retouched.png", ""},
                        Want{"foreign.png", "a PNG without a view: it has no \"ZenoPlot view\" text (ZenoPlot did not write it)"},
                        Want{"truncated.png", "the PNG is cut short: the file ends before the picture does"},
                        Want{"empty.zeno", "empty: a view begins with \"ZenoPlot view 1\""},
                        Want{"version.zeno", "line 1: view format version 7; this ZenoPlot reads version 1"},
                        Want{"twice.zeno", "line 8: colors given twice (first on line 3)"},
                        Want{"range.zeno", "line 9: border-width = 9: allowed: a number from -99.99 to 1.5"},
                        Want{"missing.zeno", "cannot be opened"}}) {
    const ViewReading r = read_view_file((dir / w.file).string());
    EXPECT_EQ(r.error, w.error) << w.file;
    // A view is given exactly when there is no error.
    EXPECT_EQ(r.view.has_value(), w.error.empty()) << w.file;
  }
  const ViewReading damaged_reading = read_view_file((dir / "damaged.png").string());
  EXPECT_FALSE(damaged_reading.view);
  // rfind with position 0 tests only for the prefix; the rest of the message is not pinned.
  EXPECT_EQ(damaged_reading.error.rfind("the PNG is damaged: ", 0), 0u) << damaged_reading.error;
}

TEST(ViewFiles, APngKeepsItsPaletteAndItsViewTextWhole) {
  TempDir dir;
  IndexedPicture picture;
  picture.width = 2;
  picture.height = 1;
  picture.indices = {1, 0};
  picture.colors = {0x000000, 0x88FF00};
  // A 20000-character comment line makes the view text long, yet it must come back unchanged.
  const std::string text = "ZenoPlot view 1\n" + std::string(20000, '#') + "\n" + good_body;
  write_png((dir / "long.png").string(), picture, text);
  const PngReading png = read_png((dir / "long.png").string(), true);
  ASSERT_TRUE(png.picture) << png.error;
  EXPECT_EQ(png.picture->colors, picture.colors);
  EXPECT_EQ(png.picture->indices, picture.indices);
  EXPECT_EQ(read_png_view_text((dir / "long.png").string()).text, text);
  // After writing, the directory holds only the PNG itself.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"long.png"}));  // no staging file left
}

TEST(ViewFiles, PngNameIsThePictureFilesWithItsOwnExtension) {
  // The extension is replaced by an upper-case .PNG; a name without one gets .PNG appended.
  EXPECT_EQ(png_name_for("ZENOPIC3.BMP"), "ZENOPIC3.PNG");
  EXPECT_EQ(png_name_for("ZENOPIC_.BMP"), "ZENOPIC_.PNG");
  EXPECT_EQ(png_name_for("picture"), "picture.PNG");
}

}  // namespace
}  // namespace zeno
