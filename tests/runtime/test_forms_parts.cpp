// The form engine's parts on their own: the field list, the field
// markers of a screen and where they land, and the editing of one answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/forms_field.h"
#include "runtime/forms_screen.h"
#include "runtime/forms_spec.h"

namespace {

using nvrt::FieldState;
using nvrt::FormField;
using nvrt::FormScreen;

// The adjacent literals join into one specification of five fields. It mixes bounds, choices and a
// name with no attribute list, and the second field also has a 0xFF byte, an empty choice,
// parentheses inside a choice and a double blank, none of which may split or end its list.
TEST(FormSpec, ReadsTheSpecificationsTheEditorsBuild) {
  std::vector<FormField> f;
  std::string error;
  ASSERT_TRUE(nvrt::parse_form_spec(
      "QNUM(MIN=1 MAX=8) CATEGORY(ALT=GENERAL ALT=SCIENCE\xffQUIZ ALT= ALT=OLD(1990)  MULTICHOICE) "
      "POINTS(MIN=1 MAX=3) Q1(MIN=1) BARE",
      &f, &error))
      << error;
  // An ASSERT, because the lines below index f up to 4 and would read past the end of a shorter
  // result.
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].name, "QNUM");
  EXPECT_EQ(f[0].min, 1);
  EXPECT_EQ(f[0].max, 8);
  EXPECT_FALSE(f[0].multichoice);
  EXPECT_EQ(f[1].name, "CATEGORY");
  EXPECT_TRUE(f[1].multichoice);
  EXPECT_EQ(f[1].alts, (std::vector<std::string>{"GENERAL", "SCIENCE\xffQUIZ", "", "OLD(1990)"}));
  EXPECT_EQ(f[3].min, 1);
  // A missing MAX comes out as 0, since the field list alone does not know how wide the screen's
  // marker is. The engine later puts the width in its place.
  EXPECT_EQ(f[3].max, 0);
  EXPECT_EQ(f[4].name, "BARE");
  EXPECT_TRUE(f[4].alts.empty());
}

// A choice may end in ")" (a category "SMILE :-)"): it stays a choice
// wherever it stands in the list, and a ")" still ends the list where no
// attribute follows it.
TEST(FormSpec, ChoicesEndingInAParenthesisStayChoices) {
  // In the third case the ")" after A is followed by ALT= and the one after B by MULTICHOICE, so
  // both belong to their choices, and only the ")" before P closes the list. In the fifth case
  // P(MIN=1) is a new field and not an attribute, so the choice is YES without the parenthesis.
  const struct {
    const char* spec;
    std::vector<std::string> alts;
    size_t fields;
  } cases[] = {
      {"C(ALT=SMILE\xff:-) ALT=B  MULTICHOICE) P(MIN=1)", {"SMILE\xff:-)", "B"}, 2},
      {"C(ALT=A ALT=SMILE\xff:-)  MULTICHOICE) P(MIN=1)", {"A", "SMILE\xff:-)"}, 2},
      {"C(ALT=A) ALT=B) MULTICHOICE) P", {"A)", "B)"}, 2},
      {"C(ALT=X(Y)) ALT=) ALT=)) MIN=1)", {"X(Y))", ")", "))"}, 1},
      {"C(ALT=NO ALT=YES) P(MIN=1)", {"NO", "YES"}, 2},
      {"C(ALT=NO ALT=YES)", {"NO", "YES"}, 1},
      {"C(ALT=A:-) )", {"A:-)"}, 1},
  };
  for (const auto& c : cases) {
    std::vector<FormField> f;
    std::string error;
    ASSERT_TRUE(nvrt::parse_form_spec(c.spec, &f, &error)) << c.spec << ": " << error;
    // The count catches a list that ends in the wrong place: one that runs on would swallow P, and
    // one that stops early would turn attributes into fields.
    ASSERT_EQ(f.size(), c.fields) << c.spec;
    EXPECT_EQ(f[0].alts, c.alts) << c.spec;
  }
}

// Each reason is just a part of the error text, so the wording around it may change without
// breaking the test.
TEST(FormSpec, RefusesMalformedSpecifications) {
  const struct {
    const char* spec;
    const char* reason;
  } cases[] = {
      {"NAME(MIN=x)", "bad number"},
      {"NAME(MAX=99999)", "bad number"},
      {"NAME(SIZE=3)", "unknown attribute"},
      {"NAME(MIN=1", "unclosed"},
      {"A B A", "given twice"},
      {"(MIN=1)", "without a name"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "too long"},
      {"   ", "no fields"},
  };
  for (const auto& c : cases) {
    std::vector<FormField> f;
    std::string error;
    EXPECT_FALSE(nvrt::parse_form_spec(c.spec, &f, &error)) << c.spec;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.spec << ": " << error;
    // "A B A" has two good names before the repeated one, yet no partial list may be handed out on
    // failure.
    EXPECT_TRUE(f.empty());
  }
}

// The parser has to follow the cursor as a terminal would. In the eighth case 2;2 moves three
// right to column 5, one up to row 1 and two left to column 3. "{{" draws a single brace, so
// "{{x}" fills three columns and the marker starts at 4. Setting the scroll region homes the
// cursor, and colour sequences take up no column. Without a written width, the marker's own length
// counts, braces included.
TEST(FormScreenMarkers, FieldsLandWhereTheTerminalDrawsThem) {
  const struct {
    const char* text;
    int row, col, width;
  } cases[] = {
      {"{A}", 1, 1, 3},
      {"\x1b[5;10H{A______}", 5, 10, 9},
      {"ab\r\ncd\n{A:4}", 3, 1, 4},
      {"\x1b[s\x1b[9;9Hxy\x1b[u{A}", 1, 1, 3},
      {"\x1b[7;7H\x1b[1;24r{A}", 1, 1, 3},
      {"\t{A}", 1, 9, 3},
      {"{{x}{A}", 1, 4, 3},
      {"\x1b[2;2H\x1b[3C\x1b[1A\x1b[2D{A}", 1, 3, 3},
      {"\x1b[0;1;33mlabel\x1b[K {A}", 1, 7, 3},
      {"\x1b[4;1H\xc4\xc4{A}", 4, 3, 3},
  };
  for (const auto& c : cases) {
    FormScreen s;
    std::string error;
    ASSERT_TRUE(nvrt::parse_form_screen(c.text, &s, &error)) << c.text << ": " << error;
    ASSERT_EQ(s.fields.size(), 1u) << c.text;
    EXPECT_EQ(s.fields[0].name, "A") << c.text;
    EXPECT_EQ(s.fields[0].row, c.row) << c.text;
    EXPECT_EQ(s.fields[0].col, c.col) << c.text;
    EXPECT_EQ(s.fields[0].width, c.width) << c.text;
  }
}

TEST(FormScreenMarkers, SplitsTheTextAndKeepsTheColoursAtEachMarker) {
  FormScreen s;
  std::string error;
  ASSERT_TRUE(nvrt::parse_form_screen("\x1b[0;36mName {NAME:5}\x1b[1m x {{ {B_}!", &s, &error));
  ASSERT_EQ(s.fields.size(), 2u);
  // There is one piece more than there are fields: the text before, between and after the markers.
  // Escape sequences stay in the pieces, while "{{" is already reduced to one brace.
  EXPECT_EQ(s.pieces, (std::vector<std::string>{"\x1b[0;36mName ", "\x1b[1m x { ", "!"}));
  EXPECT_EQ(s.fields[0].attributes, "\x1b[0;36m");
  // Colour sequences add up instead of replacing each other, because bold alone would lose the
  // cyan set before it.
  EXPECT_EQ(s.fields[1].attributes, "\x1b[0;36m\x1b[1m");
  // The text after a written-out width moves by that width.
  EXPECT_EQ(s.fields[1].col, 6 + 5 + 5);
  EXPECT_EQ(s.fields[1].width, 4);
}

// The place in the message is the screen position where the marker starts, not an offset into the
// text. Underscores just pad a marker, so "{___}" has no name left.
TEST(FormScreenMarkers, RefusesBadMarkersWithTheirPlace) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"\x1b[3;4H{NAME", "not closed at row 3 column 4"},
      {"{:5}", "bad field name"},
      {"{___}", "bad field name"},
      {"{A:0}", "bad field width"},
      {"{A:x}", "bad field width"},
      {"{A}\n{A}", "marked twice at row 2 column 1"},
  };
  for (const auto& c : cases) {
    FormScreen s;
    std::string error;
    EXPECT_FALSE(nvrt::parse_form_screen(c.text, &s, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
  }
}

// The state holds the answer, the cursor position and the typed start of a choice. Two steps left
// put the cursor at 1, X goes in there, and Y then replaces the "d" at 2. The result of each call
// tells whether it did anything.
TEST(FieldEditing, InsertOverwriteAndTheLengthLimit) {
  FieldState f{"Ada", 3, ""};
  EXPECT_TRUE(nvrt::field_left(&f));
  EXPECT_TRUE(nvrt::field_left(&f));
  EXPECT_TRUE(nvrt::field_type(&f, 'X', 6, true));
  EXPECT_EQ(f.value, "AXda");
  EXPECT_TRUE(nvrt::field_type(&f, 'Y', 6, false));
  EXPECT_EQ(f.value, "AXYa");
  EXPECT_TRUE(nvrt::field_backspace(&f));
  EXPECT_EQ(f.value, "AXa");
  EXPECT_EQ(f.pos, 2);
  EXPECT_TRUE(nvrt::field_delete(&f));
  EXPECT_EQ(f.value, "AX");
  EXPECT_FALSE(nvrt::field_delete(&f));  // nothing under the cursor
  EXPECT_TRUE(nvrt::field_home(&f));
  EXPECT_FALSE(nvrt::field_backspace(&f));
  EXPECT_FALSE(nvrt::field_left(&f));
  // Full: insert is refused, overwrite inside the answer is not.
  FieldState full{"1234", 4, ""};
  EXPECT_FALSE(nvrt::field_type(&full, '5', 4, true));
  // At the end of a full answer there is no character to replace, so overwriting would make it
  // longer and is refused too.
  EXPECT_FALSE(nvrt::field_type(&full, '5', 4, false));
  EXPECT_TRUE(nvrt::field_home(&full));
  EXPECT_TRUE(nvrt::field_type(&full, '9', 4, false));
  EXPECT_EQ(full.value, "9234");
  // The cursor now stands at 1, inside the answer, but inserting would still make five characters
  // out of four.
  EXPECT_FALSE(nvrt::field_type(&full, '8', 4, true));
}

// Typed letters collect in a start of their own, apart from the choice shown, so that several keys
// can narrow the search.
TEST(FieldEditing, ChoicesCycleAndFollowWhatIsTyped) {
  const std::vector<std::string> alts = {"NO", "YES", "NEVER"};
  FieldState f{"YES", 3, ""};
  EXPECT_TRUE(nvrt::choice_next(&f, alts));
  EXPECT_EQ(f.value, "NEVER");
  EXPECT_TRUE(nvrt::choice_next(&f, alts));
  EXPECT_EQ(f.value, "NO");
  FieldState odd{"maybe", 5, ""};
  EXPECT_TRUE(nvrt::choice_next(&odd, alts));
  EXPECT_EQ(odd.value, "NO");  // not a choice: the first one
  EXPECT_TRUE(nvrt::choice_type(&f, 'y', 10, alts));
  EXPECT_EQ(f.value, "YES");
  EXPECT_TRUE(nvrt::choice_type(&f, 'x', 10, alts));
  EXPECT_EQ(f.value, "yx");  // no choice begins so: the text as typed
  // Backspace shortens the typed "yx" to "y" and searches again, which brings YES back with the
  // cursor behind it.
  EXPECT_TRUE(nvrt::choice_backspace(&f, alts));
  EXPECT_EQ(f.value, "YES");
  EXPECT_EQ(f.pos, 3);
  FieldState n{"NO", 2, ""};
  // False means that the shown answer did not change. The "n" is remembered all the same, so the
  // "e" that follows makes "ne" and finds NEVER.
  EXPECT_FALSE(nvrt::choice_type(&n, 'n', 10, alts));  // "NO" begins so already
  EXPECT_TRUE(nvrt::choice_type(&n, 'e', 10, alts));
  EXPECT_EQ(n.value, "NEVER");
  EXPECT_TRUE(nvrt::choice_next(&n, alts));  // the space bar forgets the typed start
  EXPECT_EQ(n.value, "NO");
  EXPECT_EQ(n.typed, "");
}

}  // namespace
