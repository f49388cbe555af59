// The question form's text rules on their own: lines to text, text to
// lines, and the preset list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "triviant/screens/framework/nv_presets.h"
#include "triviant/screens/question/nv_qform.h"

namespace {

// An empty line adds nothing, not even a blank, while a line of blanks still adds its joining
// blank: "a", "   ", "b" gives "a  b". Blanks at the end of a line are dropped, those at its start
// are kept, so "  leading" and "  kept" meet with three blanks between them.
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
    // The buffer starts without a zero byte, so the comparison passes only if lines_to_text ends
    // the text itself.
    memset(text, 'x', sizeof text);
    lines_to_text(c.lines, text);
    EXPECT_STREQ(text, c.text);
  }
}

// Takes a text into the form's lines and back, as opening and saving a form unchanged does.
std::string joined(const char* text) {
  char lines[kQuestionLines][kQuestionLineSize];
  memset(lines, 'x', sizeof lines);
  text_to_lines(text, lines);
  const char* parts[kQuestionLines];
  for (int i = 0; i < kQuestionLines; i++) {
    // A line without its terminator would run on into the next one and measure at least
    // kQuestionLineSize.
    EXPECT_LT(strlen(lines[i]), size_t{kQuestionLineSize});
    parts[i] = lines[i];
  }
  char out[kQuestionTextSize];
  lines_to_text(parts, out);
  return out;
}

// The result has count * length + count - 1 characters: words(15, 6) has 104.
std::string words(int count, int length) {
  std::string text;
  for (int i = 0; i < count; i++) {
    if (i) text += ' ';
    text.append(length, static_cast<char>('a' + i % 26));
  }
  return text;
}

TEST(QuestionText, SavingTheLinesUnchangedGivesTheTextBack) {
  std::string five_full;
  for (int i = 0; i < 5; i++) five_full += (i ? " " : "") + std::string(79, static_cast<char>('a' + i));
  // A blank left at the end of a line is lost in joining. In the case of 75 letters and two
  // blanks, the cut must therefore take the first blank and leave the second to open the next
  // line.
  const std::string cases[] = {
      "",
      "Short question?",
      std::string(79, 'a'),
      words(15, 6),                                        // the 80th character is a letter
      words(55, 6),                                        // 384 characters, eleven words a line
      std::string(75, 'a') + "  " + std::string(30, 'b'),  // two blanks where it is cut
      five_full,
  };
  for (const std::string& text : cases) EXPECT_EQ(joined(text.c_str()), text);
}

// Eleven words of six letters and ten blanks make 76 characters; a twelfth word would end at 83,
// past the limit of 79. The blank at index 76 is dropped, because joining puts it back.
TEST(QuestionText, LinesEndBeforeTheLastBlankWithinReach) {
  char lines[kQuestionLines][kQuestionLineSize];
  std::string text = words(15, 6);
  text_to_lines(text.c_str(), lines);
  EXPECT_EQ(std::string(lines[0]), text.substr(0, 76));
  EXPECT_EQ(std::string(lines[1]), text.substr(77));
  EXPECT_STREQ(lines[2], "");
}

TEST(QuestionText, AWordLongerThanALineIsCutAfter79Characters) {
  char lines[kQuestionLines][kQuestionLineSize];
  std::string text = std::string(79, 'a') + "#" + std::string(84, 'b');
  text_to_lines(text.c_str(), lines);
  EXPECT_EQ(std::string(lines[0]), std::string(79, 'a'));
  EXPECT_EQ(std::string(lines[1]), "#" + std::string(78, 'b'));
  EXPECT_EQ(std::string(lines[2]), std::string(6, 'b'));
  EXPECT_STREQ(lines[3], "");
  // Nothing is lost; saving puts a blank where the word was cut.
  EXPECT_EQ(joined(text.c_str()), std::string(79, 'a') + " #" + std::string(78, 'b') + " bbbbbb");
}

TEST(QuestionText, WhereBlanksLeaveTooLittleRoomEveryCharacterIsStillShown) {
  std::string text = words(56, 6);  // 391 characters: eleven words a line make 55
  std::string back = joined(text.c_str());
  // Cuts inside words add blanks on joining, so only the other characters are compared.
  std::erase(text, ' ');
  std::erase(back, ' ');
  EXPECT_EQ(back, text);
}

// Five lines hold 395 characters, so four of the 399 must go: those at 79, 159, 239 and 319, where
// five full lines would have their joining blanks.
TEST(QuestionText, ATextThatFitsNoOtherWayIsCutAtEightyCharacterSteps) {
  char lines[kQuestionLines][kQuestionLineSize];
  std::string text;
  for (int i = 0; i < 399; i++) text += static_cast<char>('a' + i % 26);
  text_to_lines(text.c_str(), lines);
  for (int i = 0; i < 5; i++) EXPECT_EQ(std::string(lines[i]), text.substr(80 * i, 79)) << i;
}

TEST(QuestionText, PresetsStayAWellFormedListWhenCut) {
  const char* entries[][2] = {{"QNUM", "12"}, {"NAME", "a long value"}, {"LAST", "x"}};
  char out[64];
  memset(out, 'x', sizeof out);
  build_presets(out, sizeof out, entries, 3);
  // The explicit length makes the zero bytes count: entries of 8, 18 and 7 bytes, then one more
  // zero that ends the list, 34 in all.
  EXPECT_EQ(std::string(out, 34), std::string("QNUM=12\0NAME=a long value\0LAST=x\0\0", 34));
  char small[16];
  memset(small, 'x', sizeof small);
  build_presets(small, sizeof small, entries, 3);
  // "QNUM=12\0" fits; NAME's value is cut so that the list ends in time.
  EXPECT_EQ(std::string(small, 16), std::string("QNUM=12\0NAME=a\0\0", 16));
}

}  // namespace
