// What validation tells the next showing of the dialog about a value it had
// to change: the control, what was entered and why; and that marking the
// controls changes none of the dialog's texts.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "entry/entry_fixture.hpp"
#include "support/param_name.hpp"

namespace zeno::testing {
namespace {

// A case types one text into one box, optionally after clicking a button, and lists pieces the
// single resulting note must contain; matching pieces rather than the whole note leaves the rest
// of its wording free.
struct NoteCase {
  const char* name;
  int control;                        // the box typed into
  const char* text;                   // what was typed
  // The click comes before the typing: the border width cases click border first and the angle
  // case clicks azimuthal first.
  int checked;                        // a button checked first (0: none)
  std::vector<std::string> says;      // parts of the note
};

// Gives each instantiated case its own name in the test output instead of the struct's bytes.
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class FieldNotes : public EntryTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(FieldNotes, NameTheChangedControlWhatWasEnteredAndWhy) {
  const NoteCase& c = GetParam();
  fill();
  if (c.checked != 0) click(c.checked);
  type(c.control, c.text);
  validate();
  ASSERT_TRUE(s.loop.recheck);
  // One changed box must give exactly one note, so the note's control and text can then be checked
  // alone.
  ASSERT_EQ(s.loop.field_notes.size(), 1u);
  const FieldNote& note = s.loop.field_notes.front();
  EXPECT_EQ(note.control, c.control);
  for (const std::string& part : c.says) EXPECT_NE(note.text.find(part), std::string::npos) << note.text;

  // The next showing: the control carries the note, no other does, and
  // every text is what the dialog shows without marks.
  fill_after_validation();
  // The copy is taken after the refill and before marking, so each control's text can be compared
  // with and without marks; the loop relies on marking keeping the control order.
  const Dialog unmarked = s.parameter_dialog;
  mark_changed_fields(s.parameter_dialog, s.loop.field_notes);
  for (std::size_t i = 0; i < unmarked.controls.size(); ++i) {
    const ControlState& marked = s.parameter_dialog.controls[i];
    EXPECT_EQ(marked.text, unmarked.controls[i].text);
    // Every control other than the typed one must carry an empty note, not a stale or shared one.
    EXPECT_EQ(marked.note, marked.layout->id == c.control ? note.text : "") << marked.layout->id;
  }
  EXPECT_EQ(text_of(ctl::message), "*** RE-CHECK PARAMETERS ***");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldNotes,
    ::testing::Values(
        NoteCase{"x_beyond", ctl::center_x, "5", 0,
                 {"X Center lies between -2 and 0.75", "\u201c5\u201d was changed to 7.500000000000000E-001"}},
        NoteCase{"y_below", ctl::center_y, " -9 ", 0, {"Y Center lies between -1.5 and 1.5", "\u201c-9\u201d"}},
        NoteCase{"magnification_zero", ctl::magnification, "0", 0,
                 {"at least 0.125", "\u201c0\u201d was changed to 1.250000E-01"}},
        NoteCase{"magnification_above_the_ceiling", ctl::magnification, "2e13", 0,
                 {"At 800 pixels across the magnification goes up to 1.407375E+13",
                  "\u201c2e13\u201d was changed to 1.407375E+13"}},
        NoteCase{"border_width", ctl::border_width, "2", ctl::border,
                 {"at most 1.5 pixels", "\u201c2\u201d was changed to 1.50"}},
        NoteCase{"border_width_below_the_box", ctl::border_width, "-1e30", ctl::border,
                 {"shows nothing below -99.99", "\u201c-1e30\u201d was changed to -99.99"}},
        NoteCase{"x_unreadable", ctl::center_x, "abc", 0, {"\u201cabc\u201d is not a number", "before"}},
        NoteCase{"magnification_empty", ctl::magnification, "", 0, {"The box was empty"}},
        NoteCase{"angle_unreadable", ctl::angle, "4.5", ctl::azimuthal, {"\u201c4.5\u201d is not a number"}},
        NoteCase{"directory_missing", ctl::directory, "/nonexistent/zenoplot", 0,
                 {"\u201c/nonexistent/zenoplot\u201d could not be made the output directory",
                  "No such file or directory", "stays the one shown"}},
        NoteCase{"directory_empty", ctl::directory, "", 0, {"The directory box was empty"}}),
    test::ParamName());

// Both texts sit exactly on a bound: 0.75 is the top of the X Center range and "1.407375E+13" is
// the ceiling text the magnification note quotes at 800 pixels, so neither may count as a change.
TEST_F(EntryTest, NothingChangedNothingNoted) {
  fill();
  type(ctl::center_x, "0.75");
  type(ctl::magnification, "1.407375E+13");  // the ceiling's own text
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_TRUE(s.loop.field_notes.empty());
}

// The second validation reads the dialog refilled from the corrected value, so nothing changes;
// the first round's note must be dropped, not carried over.
TEST_F(EntryTest, NotesOfAnEarlierValidationAreGone) {
  fill();
  type(ctl::center_x, "5");
  validate();
  ASSERT_EQ(s.loop.field_notes.size(), 1u);
  fill_after_validation();
  validate();
  EXPECT_FALSE(s.loop.recheck);
  EXPECT_TRUE(s.loop.field_notes.empty());
}

// The runtime here offers a 1024 x 768 screen with 16 colours; state 4 picks the 1280 x 1024 item,
// so both the size and the 236-colour choice are refused, and the notes come in that order.
TEST_F(EntryTest, AWindowTheScreenRefusesIsNotedOnTheSizeAndTheColours) {
  use_runtime(std::make_unique<HeadlessRuntime>(1024, 768, 16));
  fill();
  set_state(ctl::resolution_list, 4);
  validate();
  ASSERT_TRUE(s.loop.recheck);
  ASSERT_EQ(s.loop.field_notes.size(), 2u);
  EXPECT_EQ(s.loop.field_notes[0].control, ctl::resolution_list);
  EXPECT_NE(s.loop.field_notes[0].text.find("1280 x 1024 is more than this screen holds: the picture is made "
                                            "1024 x 768"),
            std::string::npos)
      << s.loop.field_notes[0].text;
  EXPECT_EQ(s.loop.field_notes[1].control, ctl::colors_236);
  EXPECT_NE(s.loop.field_notes[1].text.find("16 colours are used"), std::string::npos);
}

}  // namespace
}  // namespace zeno::testing
