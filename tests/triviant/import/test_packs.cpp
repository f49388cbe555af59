// The pack header block, the list of packs and the small helpers.
#include <string>

#include "host/host.h"
#include "tests/triviant/import/import_fixture.h"
#include "triviant/core/nv_files.h"
#include "triviant/core/nv_text.h"
#include "triviant/import/nv_fileutil.h"
#include "triviant/import/nv_impl.h"
#include "triviant/store/nv_crqdb.h"

namespace imptest {
namespace {

// Covers what the picker relies on before it draws anything: splitting a pack's header text into
// six fields, keeping the list of packs in order and within its limit, formatting times and
// finding files. The header cases go through a pack written record by record, so the text reaches
// read_pack_header exactly as the case gives it. The list is tested on its own, without files.
struct HeaderCase {
  const char* name;
  const char* text;  // null: the pack has no header record
  const char* fields[6];
};
// GoogleTest calls this to name the case in a failure message; without it the struct would be
// printed as raw bytes. It has to stay in the namespace of HeaderCase to be found.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class Headers : public ImportTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(Headers, SplitAtTheSeparators) {
  const HeaderCase& c = GetParam();
  make_raw_pack("RAW.QDB", c.text, 2);
  NV_CrQDB pack("RAW.QDB");
  const NV_PackHeader h = read_pack_header(pack);
  EXPECT_STREQ(h.title, c.fields[0]);
  EXPECT_STREQ(h.category, c.fields[1]);
  EXPECT_STREQ(h.summary, c.fields[2]);
  EXPECT_STREQ(h.details, c.fields[3]);
  EXPECT_STREQ(h.extra1, c.fields[4]);
  EXPECT_STREQ(h.extra2, c.fields[5]);
  // The question count is read with or without a header.
  EXPECT_EQ(pack.num_questions(), 2u);
}

// Blanks at the end of a field are dropped. When separators run out, the last piece fills the
// remaining fields: "A", "B", "C" gives C four times. The sixth field takes everything left,
// further separators included. Some literals are broken after \xff because a hex escape swallows
// every hex digit that follows: "\xffB" would be one escape, whereas "\xffS" ends by itself.
INSTANTIATE_TEST_SUITE_P(
    Pack, Headers,
    ::testing::Values(HeaderCase{"AsWritten",
                                 "Title \xffSports \xffShort text \xffLong text \xffx \xffy",
                                 {"Title", "Sports", "Short text", "Long text", "x", "y"}},
                      HeaderCase{"TwoSeparators",
                                 "A\xff"
                                 "B\xff"
                                 "C",
                                 {"A", "B", "C", "C", "C", "C"}},
                      HeaderCase{"NoSeparator", "Only  ", {"Only", "Only", "Only", "Only", "Only", "Only"}},
                      HeaderCase{"Empty", "", {"", "", "", "", "", ""}},
                      HeaderCase{"NoHeaderRecord", nullptr, {"", "", "", "", "", ""}},
                      HeaderCase{"Extra2TakesTheRest",
                                 "a\xff"
                                 "b\xff"
                                 "c\xff"
                                 "d\xff"
                                 "e\xff"
                                 "f\xffg",
                                 {"a", "b", "c", "d", "e", "f\xffg"}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Each field is longer than its slot, and one place of the slot goes to the terminator: 59
// characters remain of 70, 23 of 30, 79 of 90, 159 of 170. The extras have 12 characters, just one
// too many.
TEST_F(ImportTest, HeaderFieldsAreCutToTheirSlots) {
  const std::string title(70, 'T');
  const std::string category(30, 'C');
  const std::string summary(90, 'S');
  const std::string details(170, 'D');
  const std::string extra(12, 'E');
  const std::string text =
      title + "\xff" + category + "\xff" + summary + "\xff" + details + "\xff" + extra + "\xff" + extra;
  // The fields add up to 384 characters and the five separators make 389. A longer text could be
  // cut by make_raw_pack itself, and the last field would then fail for the wrong reason.
  ASSERT_LE(text.size(), 399u);
  make_raw_pack("CUT.QDB", text.c_str(), 0);
  NV_CrQDB pack("CUT.QDB");
  const NV_PackHeader h = read_pack_header(pack);
  EXPECT_EQ(std::string(h.title), title.substr(0, 59));
  EXPECT_EQ(std::string(h.category), category.substr(0, 23));
  EXPECT_EQ(std::string(h.summary), summary.substr(0, 79));
  EXPECT_EQ(std::string(h.details), details.substr(0, 159));
  EXPECT_EQ(std::string(h.extra1), extra.substr(0, 11));
  EXPECT_EQ(std::string(h.extra2), extra.substr(0, 11));
}

TEST_F(ImportTest, ListKeepsFileNameOrderAndCutsItsTexts) {
  NV_QDB_ImpList list;
  list.add_pack("C.QDB", "c", "cat", 3, "s");
  list.add_pack("A.QDB", "a", "cat", 1, "s");
  list.add_pack("B.QDB", "b", "cat", 2, "s");
  list.add_pack("A.QDB", "second a", "cat", 9, "s");  // goes before the equal name
  list.add_pack("A_VERY_LONG_NAME.QDB", std::string(40, 't').c_str(), std::string(40, 'c').c_str(), 5,
                std::string(40, 's').c_str());
  ASSERT_EQ(list.count(), 5);
  // The long name is cut to 15 characters. It follows both A.QDB entries because '.' sorts before
  // '_'.
  const char* order[] = {"A.QDB", "A.QDB", "A_VERY_LONG_NAM", "B.QDB", "C.QDB"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(list.entry_at(i)->file, order[i]) << i;
  EXPECT_STREQ(list.entry_at(0)->title, "second a");
  EXPECT_EQ(std::string(list.entry_at(2)->title), std::string(19, 't'));
  EXPECT_EQ(std::string(list.entry_at(2)->category), std::string(15, 'c'));
  EXPECT_EQ(std::string(list.entry_at(2)->summary), std::string(31, 's'));

  // Position 1 holds the older A.QDB, so the cut long name moves up into its place.
  list.remove_at(1);
  list.remove_at(7);  // outside: nothing
  ASSERT_EQ(list.count(), 4);
  EXPECT_STREQ(list.entry_at(1)->file, "A_VERY_LONG_NAM");
  // Four entries remain at positions 0 to 3; one past the end gives null.
  EXPECT_EQ(list.entry_at(4), nullptr);
  list.clear();
  EXPECT_EQ(list.count(), 0);
}

TEST_F(ImportTest, ListTakesAtMost100Packs) {
  NV_QDB_ImpList list;
  for (int i = 0; i < 101; ++i) {
    char name[16];
    // Names run down from P100 to P000, so each new one belongs at the front. The last is refused
    // although it would sort first: a full list does not push out another entry to make room.
    snprintf(name, sizeof(name), "P%03d.QDB", 100 - i);
    list.add_pack(name, "", "", i, "");
  }
  EXPECT_EQ(list.count(), 100);
  EXPECT_STREQ(list.entry_at(0)->file, "P001.QDB");  // P000 came last and found no room
}

TEST(FormatHundredths, Table) {
  const struct {
    uint32_t value;
    const char* text;
  } cases[] = {{0, "0:00:00.00"},      {123456, "0:20:34.56"}, {60000, "0:10:00.00"},
               {360000, "1:00:00.00"}, {2001, "0:00:20.01"},   {4294967295u, "11930:27:52.95"}};
  for (const auto& c : cases) EXPECT_STREQ(format_hundredths(c.value), c.text) << c.value;
}

TEST_F(ImportTest, FileExistsFindsFilesAndDirectoriesInAnyCase) {
  // The file is written in lower case and asked for in upper case. The DOS path D:\TRIVIA maps to
  // D/TRIVIA under the host's directory.
  host->write_file("quiz.qdb", "x");
  host->make_dir("D/TRIVIA");
  EXPECT_TRUE(file_exists("QUIZ.QDB"));
  EXPECT_TRUE(file_exists("D:\\TRIVIA"));
  EXPECT_FALSE(file_exists("NONE.QDB"));
}

}  // namespace
}  // namespace imptest
