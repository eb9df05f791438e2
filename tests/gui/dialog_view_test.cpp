// The dialog widget: template 101 laid out in pixels, values to and from the
// model, radio groups, clicks and the ways the dialog closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.hpp"
#include "platform/qt/dialog_view.hpp"
#include "support/control_names.hpp"
#include "support/param_name.hpp"

namespace zeno {
namespace {

// The parameter dialog as the program fills it for its first showing.
Dialog first_showing() {
  // Builds the model only through dlg_set, the way the program fills it, so every test starts from
  // the same values. The list gets its item count before its items, and items are numbered from 1,
  // so items[n - 1] goes to item n.
  Dialog d;
  // EXPECT rather than ASSERT: a failed init is recorded but the model is still returned, so the
  // caller's checks on its controls fail as well.
  EXPECT_TRUE(dlg_init(d, parameter_dialog_template));
  dlg_set(d, ctl::message, "Enter or Confirm Parameters", DlgSelector::label);
  dlg_set(d, ctl::directory, "/tmp");
  dlg_set(d, ctl::resolution_list, 4, DlgSelector::item_count);
  const char* items[] = {" 640 x 480", " 800 x 600", "1024 x 768", "1280 x 1024"};
  for (int n = 1; n <= 4; ++n) dlg_set(d, ctl::resolution_list, items[n - 1], DlgSelector::item, n);
  // The list state is the 1-based item to select: 2 picks " 800 x 600", the text the template row
  // for control 1000 expects the closed combo box to show.
  dlg_set(d, ctl::resolution_list, 2, DlgSelector::state);
  dlg_set(d, ctl::sixteen_colors, 0, DlgSelector::state);
  dlg_set(d, ctl::colors_236, 1, DlgSelector::state);
  dlg_set(d, ctl::escape, 1, DlgSelector::state);
  dlg_set(d, ctl::integer, 0, DlgSelector::state);
  dlg_set(d, ctl::azimuthal, 0, DlgSelector::state);
  dlg_set(d, ctl::border, 0);
  // The leading blanks are part of the value; the round-trip test expects read_into to give them
  // back unchanged.
  dlg_set(d, ctl::angle, "     0");
  dlg_set(d, ctl::border_width, "   .15");
  dlg_set(d, ctl::center_x, "-7.454298994000000E-001");
  dlg_set(d, ctl::center_y, "1.130077947400000E-001");
  dlg_set(d, ctl::magnification, "9.000000E-01");
  return d;
}

// Both helpers dereference find's result directly, so the id must belong to one of the template's
// controls.
int checked(const Dialog& d, int id) { return d.find(id)->checked; }
const std::string& text(const Dialog& d, int id) { return d.find(id)->text; }

// Fetches a control as widget class W. qobject_cast yields null both for an unknown id and for a
// widget of another class.
template <class W>
W* widget(const DialogView& view, int id) {
  W* w = qobject_cast<W*>(view.control(id));
  // The failure names the id, but the null pointer is still returned, so the caller fails at its
  // next use.
  EXPECT_NE(w, nullptr) << "control " << id;
  return w;
}

// QAbstractButton is the common base of radio buttons and check boxes, so one helper reads either
// kind.
bool is_checked(const DialogView& view, int id) { return widget<QAbstractButton>(view, id)->isChecked(); }

// A user's click on a radio button's or check box's mark.
void click_mark(const DialogView& view, int id) {
  QWidget* w = view.control(id);
  // The press goes 6 pixels in from the left edge, at half the height, which is taken to be on the
  // indicator drawn at the widget's left rather than on its text.
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

// Shows the dialog and makes it the active window, so that keys, access keys
// and the default button work as for a user.
void show_active(DialogView& view) {
  view.show();
  view.activateWindow();
  // ASSERT in a void helper ends only this helper, so a dialog that never becomes active still
  // lets the calling test run on, and its own checks fail.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
}

// ---------------------------------------------------------------------------
// Every control of template 101: kind, place, size and text.

struct ControlRow {
  int id;
  // Compared with the exact class name, so a subclass of the expected widget does not match.
  const char* kind;  // Qt class of its widget
  const char* text;  // shown text (first showing for edit boxes and the list)
  // Converted with px_x and px_y. For example OK's 152, 7, 50, 14 becomes 228, 11, 75, 22 pixels.
  int x, y, width, height;  // dialog units
  bool tab_stop;
};

// gtest prints a parameter through this overload, so messages name the control instead of dumping
// the struct's bytes.
void PrintTo(const ControlRow& r, std::ostream* os) { *os << test::control_name(r.id); }

// The rows follow the template's order: the tab stops among them, read from the top down, are the
// order the Tab test walks.
const ControlRow template_rows[] = {
    {1, "QPushButton", "&OK", 152, 7, 50, 14, true},
    {1028, "QGroupBox", "Output Mode", 8, 38, 133, 44, false},
    {1029, "QLabel", "&Size", 22, 53, 14, 8, false},
    {1000, "QComboBox", " 800 x 600", 50, 51, 75, 30, true},
    {1004, "QRadioButton", "&16 Colors", 22, 68, 45, 10, false},
    {1005, "QRadioButton", "&236 Colors", 79, 68, 49, 10, false},
    {1003, "QGroupBox", "Zoom Control", 7, 84, 134, 71, false},
    {1006, "QLabel", "&X Center", 14, 98, 28, 8, false},
    {1002, "QLineEdit", "-7.454298994000000E-001", 44, 96, 90, 14, true},
    {1008, "QLabel", "&Y Center", 13, 118, 28, 8, false},
    {1007, "QLineEdit", "1.130077947400000E-001", 44, 115, 90, 14, true},
    {1010, "QLabel", "&Magnification", 15, 137, 43, 8, false},
    {1009, "QLineEdit", "9.000000E-01", 63, 134, 60, 14, true},
    {1011, "QGroupBox", "Algorithm", 147, 61, 55, 94, false},
    {1013, "QRadioButton", "&Escape", 156, 72, 38, 10, false},
    {1014, "QRadioButton", "&Integer", 156, 85, 38, 10, false},
    {1015, "QRadioButton", "&Azimuthal", 156, 98, 46, 10, false},
    {1018, "QLabel", "Angle", 151, 111, 19, 8, false},
    {1016, "QLineEdit", "     0", 173, 111, 29, 14, true},
    {1012, "QCheckBox", "&Border", 155, 128, 37, 10, true},
    {1019, "QLabel", "Width", 151, 141, 20, 8, false},
    {1017, "QLineEdit", "   .15", 174, 141, 28, 14, true},
    {1030, "QPushButton", "&Help", 152, 25, 50, 14, true},
    {1020, "QPushButton", "Exi&t", 152, 43, 50, 14, true},
    {1023, "QCheckBox", "Enter or Confirm Parameters", 7, 7, 134, 10, true},
    {1026, "QLineEdit", "/tmp", 42, 21, 99, 14, true},
    {1027, "QLabel", "&Directory", 7, 23, 29, 8, false},
};

// Dialog units to pixels with the template font's base units 6 x 13.
int px_x(int units) { return units * 6 / 4; }
// Vertical units are eighths of the 13-pixel base height and horizontal ones quarters of the
// 6-pixel base width. Both truncate: the dialog's 209 x 162 units give 1254 / 4 = 313 and 2106 / 8
// = 263 pixels, the size the whole-dialog test expects.
int px_y(int units) { return units * 13 / 8; }

// The order matters only in that QAbstractButton covers push buttons, check boxes and radio
// buttons in one branch. A widget of any other class gives an empty string, which then fails the
// text comparison.
QString shown_text(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

// One instance per row of template_rows.
class TemplateControl : public ::testing::TestWithParam<ControlRow> {};

TEST_P(TemplateControl, HasItsKindPlaceSizeTextAndTabStop) {
  const ControlRow& row = GetParam();
  // Each instance builds a fresh model and view, so no row depends on another row's widget state.
  const Dialog model = first_showing();
  DialogView view(model);
  QWidget* w = view.control(row.id);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->metaObject()->className(), row.kind);
  EXPECT_EQ(w->parentWidget(), &view);  // group boxes are frames, not parents
  EXPECT_EQ(w->x(), px_x(row.x));
  EXPECT_EQ(w->y(), px_y(row.y));
  EXPECT_EQ(w->width(), px_x(row.width));
  // Only the drop-down list is exempt from the exact height check.
  if (row.id == ctl::resolution_list) {
    // The template's height is with the list open; closed it is one line.
    EXPECT_LT(w->height(), px_y(row.height));
    // The closed list must still be tall enough for one line of its own font.
    EXPECT_GE(w->height(), QFontMetrics(w->font()).height());
  } else {
    EXPECT_EQ(w->height(), px_y(row.height));
  }
  EXPECT_EQ(shown_text(w), QString::fromUtf8(row.text));
  // Qt::TabFocus is a bit within the policy: Qt::StrongFocus includes it and Qt::ClickFocus does
  // not, so only the bit is compared.
  EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, row.tab_stop);
  EXPECT_EQ(w->font(), view.font());  // the template's font throughout
}

INSTANTIATE_TEST_SUITE_P(Template101, TemplateControl, ::testing::ValuesIn(template_rows), test::ParamName());

// Checks the dialog as a whole: title, size in pixels, modality, title-bar hints and which button
// is the default.
TEST(DialogView, IsTheTemplatesModalDialogWithEveryControl) {
  const Dialog model = first_showing();
  DialogView view(model);
  EXPECT_EQ(view.windowTitle(), "Mandelbrot Set");
  EXPECT_EQ(view.size(), QSize(313, 263));  // 209 x 162 dialog units
  EXPECT_TRUE(view.isModal());
  EXPECT_TRUE(view.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(view.windowFlags() & Qt::WindowTitleHint);
  // One row for each control of the model, so a control added to the template without a row here
  // fails this check.
  EXPECT_EQ(std::size(template_rows), model.controls.size());
  // OK being the default button is what lets Enter in an edit box end the dialog, as the Closing
  // cases expect.
  EXPECT_TRUE(widget<QPushButton>(view, ctl::ok)->isDefault());
  EXPECT_FALSE(widget<QPushButton>(view, ctl::help)->isDefault());
  EXPECT_FALSE(widget<QComboBox>(view, ctl::resolution_list)->isEditable());
}

// The layout is in fixed pixels: the font must leave every text of the first
// showing whole, the widest being the centers and the message.
TEST(DialogView, EveryTextOfTheFirstShowingFitsItsControl) {
  const Dialog model = first_showing();
  DialogView view(model);
  // Shown and active, so style metrics and the painting of the line edits are those a user would
  // see.
  show_active(view);
  for (const ControlRow& row : template_rows) {
    SCOPED_TRACE(row.id);
    QWidget* w = view.control(row.id);
    // The '&' only marks the access key and is not drawn, so it is dropped before measuring.
    const QString plain = QString::fromUtf8(row.text).remove('&');
    if (qobject_cast<QLabel*>(w)) {
      EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(plain), w->width());
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      QStyleOptionButton option;
      option.initFrom(w);
      // For radio buttons and check boxes the room for the text is the style's contents rectangle,
      // which excludes the indicator.
      const auto room = qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
      EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(plain), w->style()->subElementRect(room, &option, w).width());
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // Painting with the cursor at the end scrolls a text that does not fit.
      e->grab();
      // The cursor's x with the cursor at position 0 after a first paint gives the text's starting
      // place.
      const int start = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
      // Each grab paints the edit, which is when a line edit moves its scroll offset to keep the
      // cursor in view.
      e->setCursorPosition(e->text().size());
      e->grab();
      e->setCursorPosition(0);
      // The query comes before any further paint, so it still sees the offset left by painting
      // with the cursor at the end; that offset moves x only when the text is wider than the box.
      EXPECT_EQ(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().x(), start);
    }
  }
  EXPECT_GE(QFontMetrics(view.font()).height(), 10);  // and is still a readable size
}

TEST(DialogView, TabVisitsTheTabStopsInTemplateOrderStartingAtOk) {
  Dialog model = first_showing();
  DialogView view(model);
  show_active(view);
  // The tab stops in row order. The trailing OK checks that Tab from the last stop, the directory,
  // wraps round to the first.
  const std::vector<int> order = {ctl::ok,         ctl::resolution_list, ctl::center_x, ctl::center_y,
                                  ctl::magnification, ctl::angle,     ctl::border,   ctl::border_width,
                                  ctl::help,       ctl::exit,            ctl::message,  ctl::directory,
                                  ctl::ok};
  for (std::size_t i = 0; i < order.size(); ++i) {
    // ASSERT stops at the first wrong stop, since every later stop would be wrong as well. The
    // focus starts on OK, the first tab stop.
    ASSERT_EQ(QApplication::focusWidget(), view.control(order[i])) << "stop " << i;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

// ---------------------------------------------------------------------------
// Values between model and widgets.

TEST(DialogView, ReadingAnUntouchedDialogGivesTheModelBackUnchanged) {
  const Dialog model = first_showing();
  DialogView view(model);
  Dialog back = first_showing();
  // Values the view would not write: checked 7 is neither 0 nor 1. Any field read_into leaves
  // alone therefore keeps them and shows up below.
  for (auto& c : back.controls) {  // spoil every value the view writes
    c.text = "spoilt";
    c.checked = 7;
    c.selected = 3;
  }
  view.read_into(back);
  for (const ControlState& c : model.controls) {
    const ControlState& b = *back.find(c.layout->id);
    SCOPED_TRACE(c.layout->id);
    // Only the field that each kind lets the user change is compared. The default branch covers
    // labels, group boxes and push buttons and requires that their text is left untouched.
    switch (c.layout->kind) {
      case ControlKind::edit_box:
        EXPECT_EQ(b.text, c.text);  // leading blanks kept: "     0", "   .15"
        break;
      case ControlKind::radio_button:
      case ControlKind::check_box:
        EXPECT_EQ(b.checked, c.checked);
        break;
      case ControlKind::drop_down_list:
        EXPECT_EQ(b.selected, c.selected);
        break;
      default:
        EXPECT_EQ(b.text, "spoilt");  // labels are not the user's to change
        break;
    }
  }
}

// Ctrl+A selects the whole text so that the typed keys replace it, leading blanks included, as a
// user retyping the box would.
void replace_text(QLineEdit* e, const QString& typed) {
  e->setFocus();
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(e, typed);
}

TEST(DialogView, WhatTheUserEntersReachesTheModel) {
  Dialog model = first_showing();
  DialogView view(model);
  show_active(view);

  // The new values include leading blanks and a longer directory, to show that read_into passes
  // text through untrimmed.
  replace_text(widget<QLineEdit>(view, ctl::directory), "/var/tmp/pictures");
  replace_text(widget<QLineEdit>(view, ctl::center_x), "-1.25");
  replace_text(widget<QLineEdit>(view, ctl::center_y), "0.0");
  replace_text(widget<QLineEdit>(view, ctl::magnification), "12.5");
  replace_text(widget<QLineEdit>(view, ctl::angle), "   270");
  replace_text(widget<QLineEdit>(view, ctl::border_width), "  1.50");

  // The list starts on its second item, index 1. Two Down presses move it to index 3, which
  // read_into reports 1-based as 4.
  auto* list = widget<QComboBox>(view, ctl::resolution_list);
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Down);

  // One click each: the colour and algorithm radios move their group's check, Border turns on and
  // the message box turns off.
  click_mark(view, ctl::sixteen_colors);
  click_mark(view, ctl::azimuthal);
  click_mark(view, ctl::border);
  click_mark(view, ctl::message);

  view.read_into(model);
  EXPECT_EQ(text(model, ctl::directory), "/var/tmp/pictures");
  EXPECT_EQ(text(model, ctl::center_x), "-1.25");
  EXPECT_EQ(text(model, ctl::center_y), "0.0");
  EXPECT_EQ(text(model, ctl::magnification), "12.5");
  EXPECT_EQ(text(model, ctl::angle), "   270");
  EXPECT_EQ(text(model, ctl::border_width), "  1.50");
  // The selection changes but the item list does not, as the next check confirms.
  EXPECT_EQ(model.find(ctl::resolution_list)->selected, 4);
  EXPECT_EQ(model.find(ctl::resolution_list)->items.size(), 4u);
  EXPECT_EQ(checked(model, ctl::sixteen_colors), 1);
  EXPECT_EQ(checked(model, ctl::colors_236), 0);
  EXPECT_EQ(checked(model, ctl::escape), 0);
  EXPECT_EQ(checked(model, ctl::integer), 0);
  EXPECT_EQ(checked(model, ctl::azimuthal), 1);
  EXPECT_EQ(checked(model, ctl::border), 1);
  EXPECT_EQ(checked(model, ctl::message), 0);
}

TEST(DialogView, RefreshShowsTheModelWithoutReportingClicks) {
  Dialog model = first_showing();
  DialogView view(model);
  // Set up before refresh_from, so any signal that the refresh emits would be counted.
  QSignalSpy clicks(&view, &DialogView::clicked);

  dlg_set(model, ctl::message, "Sa&ve ZENOPIC3.BMP", DlgSelector::label);
  dlg_set(model, ctl::sixteen_colors, 1, DlgSelector::state);
  dlg_set(model, ctl::colors_236, 0, DlgSelector::state);
  // All three algorithm radios end up unchecked, a state that only a non-exclusive group can hold
  // while the widgets are set.
  dlg_set(model, ctl::escape, 0, DlgSelector::state);  // no algorithm at all
  dlg_set(model, ctl::border, 1);
  dlg_set(model, ctl::angle, "    45");
  // Two items in place of four, with the texts in descending order, to see whether the widget
  // sorts them.
  dlg_set(model, ctl::resolution_list, 2, DlgSelector::item_count);
  dlg_set(model, ctl::resolution_list, "b", DlgSelector::item, 1);
  dlg_set(model, ctl::resolution_list, "a", DlgSelector::item, 2);
  dlg_set(model, ctl::resolution_list, 2, DlgSelector::state);
  view.refresh_from(model);

  // Changes made by code are not reported as user clicks, so a click routine does not run because
  // of its own update.
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(widget<QCheckBox>(view, ctl::message)->text(), "Sa&ve ZENOPIC3.BMP");
  EXPECT_TRUE(is_checked(view, ctl::sixteen_colors));
  EXPECT_FALSE(is_checked(view, ctl::colors_236));
  EXPECT_FALSE(is_checked(view, ctl::escape));  // an exclusive group would refuse this
  EXPECT_FALSE(is_checked(view, ctl::integer));
  EXPECT_FALSE(is_checked(view, ctl::azimuthal));
  EXPECT_TRUE(is_checked(view, ctl::border));
  EXPECT_EQ(widget<QLineEdit>(view, ctl::angle)->text(), "    45");
  auto* list = widget<QComboBox>(view, ctl::resolution_list);
  ASSERT_EQ(list->count(), 2);
  // The model's state is 1-based and the combo index 0-based: state 2 selects index 1, the item
  // "a".
  EXPECT_EQ(list->itemText(0), "b");  // the model's order, not re-sorted
  EXPECT_EQ(list->itemText(1), "a");
  EXPECT_EQ(list->currentIndex(), 1);

  // State 0 means no selection; it becomes index -1 and is read back as 0.
  dlg_set(model, ctl::resolution_list, 0, DlgSelector::state);
  view.refresh_from(model);
  EXPECT_EQ(list->currentIndex(), -1);
  view.read_into(model);
  EXPECT_EQ(model.find(ctl::resolution_list)->selected, 0);

  // The groups are exclusive again after the refresh.
  click_mark(view, ctl::colors_236);
  EXPECT_FALSE(is_checked(view, ctl::sixteen_colors));
  // Escape was left unchecked by the refresh. Clicking Integer and then Escape shows that the
  // algorithm group excludes again.
  click_mark(view, ctl::integer);
  click_mark(view, ctl::escape);
  EXPECT_FALSE(is_checked(view, ctl::integer));
}

TEST(DialogView, AnEditTextWiderThanItsBoxShowsItsStart) {
  Dialog model = first_showing();
  // Set before the view exists, so the check covers how the view places the cursor when it is
  // built.
  dlg_set(model, ctl::directory, "/home/someone/a/rather/long/path/to/the/pictures/of/the/set");
  DialogView view(model);
  // With the cursor at 0 a line edit scrolls to show the start of a text wider than the box.
  EXPECT_EQ(widget<QLineEdit>(view, ctl::directory)->cursorPosition(), 0);
  EXPECT_EQ(widget<QLineEdit>(view, ctl::center_x)->cursorPosition(), 0);  // keeps the "-" in view
}

// ---------------------------------------------------------------------------
// Radio groups and clicks.

struct RadioCase {
  // The radio button that the one click goes to.
  int clicked;
  // The expected 0/1 state of each of the five radios after the click, as read_into reports it.
  int s16, s236, escape, integer, azimuthal;  // states afterwards
};

void PrintTo(const RadioCase& c, std::ostream* os) { *os << "click " << test::control_name(c.clicked); }

class RadioGroups : public ::testing::TestWithParam<RadioCase> {};

// From the first showing (236 colours, Escape), one click on a radio button.
TEST_P(RadioGroups, AClickChecksOnlyWithinItsOwnGroupAndIsReported) {
  const RadioCase& c = GetParam();
  Dialog model = first_showing();
  DialogView view(model);
  show_active(view);
  // The spy starts after show_active, so only the single click below is counted.
  QSignalSpy clicks(&view, &DialogView::clicked);
  click_mark(view, c.clicked);

  // Exactly one report, carrying the clicked control's id.
  ASSERT_EQ(clicks.count(), 1);
  EXPECT_EQ(clicks.at(0).at(0).toInt(), c.clicked);
  // The states are read back through the model rather than from the widgets, so the values
  // read_into produces are what is checked.
  view.read_into(model);
  EXPECT_EQ(checked(model, ctl::sixteen_colors), c.s16);
  EXPECT_EQ(checked(model, ctl::colors_236), c.s236);
  EXPECT_EQ(checked(model, ctl::escape), c.escape);
  EXPECT_EQ(checked(model, ctl::integer), c.integer);
  EXPECT_EQ(checked(model, ctl::azimuthal), c.azimuthal);
}

// Each row leaves the other group as it was first shown, 236 Colors and Escape. Clicking the
// already checked 236 Colors or Escape changes nothing and is still reported as a click.
INSTANTIATE_TEST_SUITE_P(Template101, RadioGroups,
                         ::testing::Values(RadioCase{ctl::sixteen_colors, 1, 0, 1, 0, 0},
                                           RadioCase{ctl::colors_236, 0, 1, 1, 0, 0},  // already checked
                                           RadioCase{ctl::escape, 0, 1, 1, 0, 0},
                                           RadioCase{ctl::integer, 0, 1, 0, 1, 0},
                                           RadioCase{ctl::azimuthal, 0, 1, 0, 0, 1}),
                         test::ParamName());

TEST(DialogView, CheckBoxClicksAreReportedAfterTheBoxToggled) {
  Dialog model = first_showing();
  DialogView view(model);
  show_active(view);
  std::vector<std::pair<int, bool>> seen;  // id, state when reported
  // The slot reads the box while the signal is emitted, so a true state for Border shows that the
  // toggle came before the report.
  QObject::connect(&view, &DialogView::clicked, [&](int id) { seen.emplace_back(id, is_checked(view, id)); });

  click_mark(view, ctl::border);
  click_mark(view, ctl::message);
  // The key goes straight to the Border widget, whatever has the focus, and toggles it back off.
  QTest::keyClick(view.control(ctl::border), Qt::Key_Space);  // the focused box toggled by the keyboard
  // Help ends the dialog (see the Closing cases) but adds nothing to seen, because push buttons
  // are not reported through clicked.
  QTest::mouseClick(view.control(ctl::help), Qt::LeftButton);  // a push button is no click to report

  // Border on, message off, then Border off again, in the order the events happened.
  const std::vector<std::pair<int, bool>> expected = {
      {ctl::border, true}, {ctl::message, false}, {ctl::border, false}};
  EXPECT_EQ(seen, expected);
}

TEST(DialogView, AccessKeysReachTheirControls) {
  Dialog model = first_showing();
  // Gives the message check box its own access key, V, which the button part below uses.
  dlg_set(model, ctl::message, "Sa&ve ZENOPIC0.BMP", DlgSelector::label);
  DialogView view(model);
  show_active(view);
  QSignalSpy clicks(&view, &DialogView::clicked);

  // A label's key moves the focus to the control it names.
  const std::pair<Qt::Key, int> label_keys[] = {{Qt::Key_X, ctl::center_x},
                                                {Qt::Key_Y, ctl::center_y},
                                                {Qt::Key_M, ctl::magnification},
                                                {Qt::Key_S, ctl::resolution_list},
                                                {Qt::Key_D, ctl::directory}};
  // Each Alt key belongs to a label, which passes the focus to the control it names; no click is
  // reported for these.
  for (const auto& [key, id] : label_keys) {
    QTest::keyClick(&view, key, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), view.control(id)) << "Alt+" << QKeySequence(key).toString().toStdString();
  }
  EXPECT_EQ(clicks.count(), 0);

  // A button's key clicks it.
  QTest::keyClick(&view, Qt::Key_V, Qt::AltModifier);
  // QTRY_COMPARE keeps processing events until the count matches or its timeout ends.
  QTRY_COMPARE(clicks.count(), 1);
  EXPECT_EQ(clicks.at(0).at(0).toInt(), ctl::message);
  EXPECT_FALSE(is_checked(view, ctl::message));
  QTest::keyClick(&view, Qt::Key_I, Qt::AltModifier);
  QTRY_COMPARE(clicks.count(), 2);
  EXPECT_EQ(clicks.at(1).at(0).toInt(), ctl::integer);
  EXPECT_TRUE(is_checked(view, ctl::integer));
  EXPECT_FALSE(is_checked(view, ctl::escape));
}

// ---------------------------------------------------------------------------
// How the dialog closes.

struct CloseCase {
  const char* name;
  // The action that should end the dialog, performed on the shown view.
  std::function<void(DialogView&)> act;
  // The result expected from finished_with and result(): a button's control id, or 2 for Escape
  // and the close box.
  int result;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class Closing : public ::testing::TestWithParam<CloseCase> {};

TEST_P(Closing, EndsTheDialogWithItsResultOnce) {
  const CloseCase& c = GetParam();
  Dialog model = first_showing();
  DialogView view(model);
  show_active(view);
  // finished_with carries the result; exactly one emission is expected for each way of closing.
  QSignalSpy finished(&view, &DialogView::finished_with);
  QSignalSpy clicks(&view, &DialogView::clicked);
  c.act(view);
  // QTRY_COMPARE processes events while waiting, so closing that is delivered later is still seen.
  QTRY_COMPARE(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toInt(), c.result);
  EXPECT_EQ(view.result(), c.result);
  EXPECT_FALSE(view.isVisible());
  // None of the closing actions counts as a click, not even clicking a push button.
  EXPECT_EQ(clicks.count(), 0);
}

void press(Qt::Key key, QWidget* focus) {
  // The focus is set first, so the key is handled the way it would be for the focused control, for
  // example Enter in an edit box.
  focus->setFocus();
  QTest::keyClick(focus, key);
}

// Enter on OK, Enter in an edit box and a click on OK all give OK's id 1. Help and Exit give their
// own ids, 1030 and 1020 as in the template rows. Escape and the close box give 2.
INSTANTIATE_TEST_SUITE_P(
    Template101, Closing,
    ::testing::Values(
        CloseCase{"EnterOnOk", [](DialogView& v) { press(Qt::Key_Return, v.control(ctl::ok)); }, 1},
        CloseCase{"EnterInAnEditBoxPressesTheDefaultButton",
                  [](DialogView& v) { press(Qt::Key_Enter, v.control(ctl::center_x)); }, 1},
        CloseCase{"ClickOk", [](DialogView& v) { QTest::mouseClick(v.control(ctl::ok), Qt::LeftButton); }, 1},
        CloseCase{"ClickHelp", [](DialogView& v) { QTest::mouseClick(v.control(ctl::help), Qt::LeftButton); },
                  1030},
        CloseCase{"ClickExit", [](DialogView& v) { QTest::mouseClick(v.control(ctl::exit), Qt::LeftButton); },
                  1020},
        CloseCase{"AccessKeyOfExit", [](DialogView& v) { QTest::keyClick(&v, Qt::Key_T, Qt::AltModifier); },
                  1020},
        CloseCase{"Escape", [](DialogView& v) { press(Qt::Key_Escape, v.control(ctl::angle)); }, 2},
        CloseCase{"CloseBox", [](DialogView& v) { v.close(); }, 2}),
    test::ParamName());

// ---------------------------------------------------------------------------
// A picture of the first showing, to be looked at.

TEST(DialogView, ScreenshotOfTheFirstShowing) {
  const Dialog model = first_showing();
  DialogView view(model);
  show_active(view);
  const QPixmap shot = view.grab();
  // Dividing by the device pixel ratio compares logical pixels, so a high-density screen gives the
  // same 313 x 263.
  EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(313, 263));
  // Written out for a person to look at; the test only checks that the file could be saved.
  EXPECT_TRUE(shot.save("/tmp/zenoplot_dialog_first_showing.png"));
}

}  // namespace
}  // namespace zeno
