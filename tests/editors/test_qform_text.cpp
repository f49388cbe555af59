// The question form's text rules on their own: lines to text, text to
// lines, and the preset list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editors/nv_qform.h"

namespace {

// Checks how the form's separate lines become one text, how a text is split back, and how presets
// are packed into a fixed buffer. Empty lines are skipped, but a line of blanks still adds its
// joining blank, so "a", "   ", "b" gives "a  b". Leading blanks are kept and trailing ones go.
TEST(QuestionText, LinesAreJoinedBySingleBlanks) {
  const struct {
    const char* lines[5];
    const char* text;
  } cases[] = {
      {{"Q1 text", "", "Q3 text", "", ""}, "Q1 text Q3 text"},
      {{"trailing \t  ", "next", "", "", ""}, "trailing next"},
      {{"a", "   ", "b", "", ""}, "a  b"},
      {{"last", "   ", "", "", ""}, "last"},
      {{"  leading", "", "", "", "  kept"}, "  leading   kept"},
      {{"", "", "", "", ""}, ""},
  };
  for (const auto& c : cases) {
    char text[kQuestionTextSize];
    memset(text, 'x', sizeof text);
    lines_to_text(c.lines, text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(QuestionText, TextIsCutAtEightyCharacterSteps) {
  char lines[kQuestionLines][kQuestionLineSize];
  // The 80th character of a full step is dropped: the # at index 79 vanishes, and of the 84 b's 79
  // fill the second line, one is lost and 4 remain.
  std::string text = std::string(79, 'a') + "#" + std::string(84, 'b');
  text_to_lines(text.c_str(), lines);
  EXPECT_EQ(std::string(lines[0]), std::string(79, 'a'));
  EXPECT_EQ(std::string(lines[1]), std::string(79, 'b'));
  EXPECT_EQ(std::string(lines[2]), std::string(4, 'b'));
  EXPECT_STREQ(lines[3], "");
  EXPECT_STREQ(lines[4], "");
  text_to_lines("", lines);
  for (auto& line : lines) EXPECT_STREQ(line, "");
}

TEST(QuestionText, PresetsStayAWellFormedListWhenCut) {
  const char* entries[][2] = {{"QNUM", "12"}, {"NAME", "a long value"}, {"LAST", "x"}};
  char out[64];
  memset(out, 'x', sizeof out);
  build_presets(out, sizeof out, entries, 3);
  EXPECT_EQ(std::string(out, 34), std::string("QNUM=12\0NAME=a long value\0LAST=x\0\0", 34));
  char small[16];
  memset(small, 'x', sizeof small);
  // Of 16 bytes, 8 go to the first entry, 5 to "NAME=" and 2 to the closing zeros, which leaves
  // one for the value.
  build_presets(small, sizeof small, entries, 3);
  // "QNUM=12\0" fits; NAME's value is cut so that the list ends in time.
  EXPECT_EQ(std::string(small, 16), std::string("QNUM=12\0NAME=a\0\0", 16));
}

}  // namespace
