// The whole program (run_program) on the Qt window runtime, ended from
// outside at the two moments where a completed picture's file waits for
// something: while the next dialog asks whether to keep it, and while its
// colours rotate. Ending it there by closing the frame or by File > Exit
// (the signals take the same path) must do what the program itself does at
// those moments: honour the dialog's Save box, and write the rotated
// palette into the file's header.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/case.hpp"
#include "driver/program.hpp"
#include "driver/session.hpp"
#include "engine/palette.hpp"
#include "platform/qt/dialog_view.hpp"
#include "platform/qt/qt_runtime.hpp"
#include "qt_runtime_probe.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

namespace fs = std::filesystem;

// Generous: a guard against hanging, not a speed requirement.
constexpr int guard_ms = 60000;

bool eventually(const std::function<bool()>& condition, int timeout_ms = guard_ms) {
  return QTest::qWaitFor(condition, timeout_ms);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::string& bytes, std::size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
         static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// How the user ends the program.
struct Ending {
  const char* name;
  std::function<void(QtRuntime&)> end;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

const Ending close_box{"close_box", [](QtRuntime& rt) { rt.frame()->close(); }};
const Ending file_exit{"file_exit", [](QtRuntime& rt) { QtRuntimeProbe(rt).menu_action(1, 1)->trigger(); }};

// run_program on a fresh Qt runtime, in an empty directory of its own.
class WholeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    char pattern[] = "/tmp/zeno-closing-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    rt = std::make_unique<QtRuntime>(QSize(1600, 1200));
    install_runtime(rt.get());
    rt->frame()->resize(1500, 1100);
    rt->frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rt->frame()));
  }

  void TearDown() override {
    rt.reset();  // ends and joins a program still running
    install_runtime(nullptr);
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void start() {
    rt->start_program([this] { run_program(session); }, [this] { close_program_files(session); });
  }

  // The parameter dialog once it is on the screen (a new one each time).
  DialogView* dialog_shown(DialogView* not_this = nullptr) {
    DialogView* view = nullptr;
    eventually([&] {
      view = rt->frame()->findChild<DialogView*>();
      return view != nullptr && view != not_this && view->isVisible();
    });
    return view != not_this ? view : nullptr;
  }

  // OK on a 640 x 480 picture in 236 colours; returns once it is complete.
  void compute_a_picture(DialogView* view) {
    auto* sizes = qobject_cast<QComboBox*>(view->control(ctl::resolution_list));
    ASSERT_NE(sizes, nullptr);
    sizes->setCurrentIndex(0);
    QTest::mouseClick(view->control(ctl::ok), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return read_file(dir_ / "ZENOPLOT.TXT").find("Total iterations") != std::string::npos; }))
        << "the picture did not complete";
  }

  bool program_ended() {
    return eventually([&] { return !rt->program_running(); });
  }

  QtRuntimeProbe probe() const { return QtRuntimeProbe(*rt); }

  fs::path dir_;
  fs::path previous_;
  Session session;
  std::unique_ptr<QtRuntime> rt;
};

// --- the Save box of the next dialog ---

struct SaveBoxCase {
  Ending ending;
  bool save;  // the Save box as the user leaves it
};

void PrintTo(const SaveBoxCase& c, std::ostream* os) { *os << c.ending.name << (c.save ? " saved" : " not saved"); }

class EndingAtTheNextDialog : public WholeProgram, public ::testing::WithParamInterface<SaveBoxCase> {};

TEST_P(EndingAtTheNextDialog, HonoursTheSaveBoxAsExitDoes) {
  start();
  DialogView* first = dialog_shown();
  ASSERT_NE(first, nullptr);
  ASSERT_NO_FATAL_FAILURE(compute_a_picture(first));

  // New Case or Exit: the colours stop, the dialog asks about the picture.
  probe().menu_action(4, 4)->trigger();
  DialogView* next = dialog_shown(first);
  ASSERT_NE(next, nullptr) << "the next dialog did not come";
  auto* save = qobject_cast<QCheckBox*>(next->control(ctl::message));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text().toStdString(), "Sa&ve ZENOPIC0.BMP");
  ASSERT_TRUE(save->isChecked());
  if (!GetParam().save) QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_EQ(save->isChecked(), GetParam().save);

  GetParam().ending.end(*rt);
  ASSERT_TRUE(program_ended()) << "the program did not end";
  EXPECT_EQ(fs::exists(dir_ / "ZENOPIC0.BMP"), GetParam().save);
  const std::string log = read_file(dir_ / "ZENOPLOT.TXT");
  EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n") << "the run log is not complete";
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingAtTheNextDialog,
                         ::testing::Values(SaveBoxCase{close_box, false}, SaveBoxCase{file_exit, false},
                                           SaveBoxCase{close_box, true}),
                         test::ParamName());

// --- the colours rotating ---

class EndingWhileColoursRotate : public WholeProgram, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingWhileColoursRotate, WritesTheRotatedPaletteIntoTheHeader) {
  start();
  DialogView* first = dialog_shown();
  ASSERT_NE(first, nullptr);
  ASSERT_NO_FATAL_FAILURE(compute_a_picture(first));
  const std::string completed = read_file(dir_ / "ZENOPIC0.BMP");
  ASSERT_EQ(completed.size(), 308480u);

  // A pixel of an escaped point changes its shown colour: the palette rotates.
  probe().present_now();
  const QRgb before = probe().shown_pixel(picture_unit, 1, 1);
  ASSERT_TRUE(eventually([&] {
    probe().present_now();
    return probe().shown_pixel(picture_unit, 1, 1) != before;
  })) << "the colours do not rotate";

  GetParam().end(*rt);
  ASSERT_TRUE(program_ended()) << "the program did not end";
  const std::string kept = read_file(dir_ / "ZENOPIC0.BMP");
  ASSERT_EQ(kept.size(), completed.size());
  EXPECT_EQ(kept.substr(0, 54), completed.substr(0, 54));
  const std::size_t rows_at = le32(completed, 10);
  EXPECT_TRUE(kept.substr(rows_at) == completed.substr(rows_at)) << "the rows changed";

  // The stored palette: the built one rotated by some steps, not by none.
  Palette built;
  build_palette(false, built);
  const auto entry = [&](const std::string& file, int k) { return le32(file, 54 + 4 * static_cast<std::size_t>(k)); };
  EXPECT_EQ(entry(kept, 0), built.entries[0]);
  EXPECT_EQ(entry(kept, 235), built.entries[235]);
  int steps = -1;
  for (int k = 0; k < 234 && steps < 0; ++k) {
    bool same = true;
    for (int j = 1; j <= 234 && same; ++j) same = entry(kept, j) == built.entries[1 + (j - 1 + 234 - k) % 234];
    if (same) steps = k;
  }
  EXPECT_GT(steps, 0) << "the header does not hold a rotated palette";
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingWhileColoursRotate, ::testing::Values(close_box, file_exit),
                         test::ParamName());

}  // namespace
}  // namespace zeno
