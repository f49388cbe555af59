// The import picker on screen: the scan, the list, the information screen,
// the answers, taking packs off the list.
#include <filesystem>
#include <string>

#include "host/host.h"
#include "tests/triviant/import/import_fixture.h"
#include "triviant/core/nv_config.h"
#include "triviant/shell/nv_globals.h"

namespace imptest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Drives the picker as a terminal would, sending keys over the channel and checking the bytes sent
// back, the resulting screen, the user's substate and the files on disk. Opening runs a scan that
// ends in the list, substate 30000; Enter leads to the information screen, substate 32, where Y
// starts the import and N goes back. Ctrl-X leaves for the menu, substate 10. A deleted pack is
// renamed to .Q-- and an imported one to .Q$$. Because output() returns only what came since its
// last call, tests call it to discard earlier bytes before checking a key's effect.
constexpr char kDelete[] = "\x1b[3~";  // the Delete key: DEL proper

class Picker : public ImportTest {
 protected:
  // Opens the picker as the menu does; the scan runs to its end.
  std::string open_list() {
    // The fixture's module opens the picker on any line; the "I" only mirrors the real menu.
    host->type(channel, "I");
    be_current();
    return output();
  }
  void key(std::string_view bytes) {
    host->keys(channel, bytes);
    // Tests go on to call the picker directly, and it works on the current user, so the channel is
    // made current again after each event.
    be_current();
  }
  Screen& screen() { return host->screen(channel); }
  int substate() { return host->user_record(channel)->substt; }
};

// The packs are made out of order to show the sorting. Three packs give one <29> and two <30>: the
// first pack adds no dot, each later one does.
TEST_F(Picker, ScanReadsOnePackPerEventThenShowsTheSortedList) {
  make_pack("C.QDB", PackSpec{"Gamma", "Music", "", "", 3});
  make_pack("A.QDB", PackSpec{"Alpha", "Sports", "", "", 1});
  make_pack("B.QDB", PackSpec{"Beta", "History", "", "", 2});
  const std::string out = open_list();
  const size_t scan = out.find("<29>");
  const size_t first = out.find("<30>");
  const size_t second = out.find("<30>", first + 1);
  // The byte \x13 comes with the drawing of the list, so its position marks the end of the scan.
  const size_t list = out.find("\x13");
  ASSERT_NE(scan, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  ASSERT_NE(list, std::string::npos) << out;
  EXPECT_LT(scan, first);
  EXPECT_LT(second, list);
  EXPECT_EQ(out.find("<30>", second + 1), std::string::npos);

  EXPECT_EQ(substate(), 30000);
  EXPECT_EQ(host->mode(channel), 1);
  EXPECT_EQ(picker->holder, channel);
  EXPECT_THAT(screen().row(8), HasSubstr("A.QDB"));
  EXPECT_THAT(screen().row(8), HasSubstr("Alpha"));
  EXPECT_THAT(screen().row(9), HasSubstr("B.QDB"));
  EXPECT_THAT(screen().row(10), HasSubstr("C.QDB"));
  EXPECT_THAT(screen().row(10), HasSubstr("Music"));
  EXPECT_TRUE(screen().reverse(8, 3));
  EXPECT_FALSE(screen().reverse(9, 3));
  // The status text starts at column 10, which is index 9 of the row.
  EXPECT_EQ(screen().row(24).substr(9), "Packs: 3");
  EXPECT_EQ(screen().row(1), "PICK TITLE");
}

TEST_F(Picker, ListLinesAndStatusLineBytes) {
  make_pack("A.QDB", PackSpec{"Alpha", "Sports", "One", "", 1});
  make_pack("B.QDB", PackSpec{"Beta", "History", "Two", "", 12});
  open_list();
  key("\x1b[B");
  // Moving down redraws just two lines: the old one plain through message 26, the new one in
  // reverse through message 27. The columns are cut and padded to 15, 19, 15, 5 and 20 characters,
  // and the cursor returns to the start of each line.
  EXPECT_EQ(output(),
            "\x1b[8;1H A.QDB           Alpha               Sports              1 One                 "
            "\x1b[8;1H"
            "\x1b[9;1H\x1b[7m B.QDB           Beta                History            12 Two                 "
            "\x1b[0m\x1b[9;1H");
  // draw_status only fills the print buffer, so the test sends and clears it. Row 24 lies outside
  // the list's scroll region, rows 8 to 22; the region is opened to the whole screen for the write
  // and then set back. The cursor is saved around this because setting a region moves it.
  picker->draw_status();
  outprf(channel);
  clrprf();
  EXPECT_EQ(output(), "\x1b[s\x1b[1;24r\x1b[24;10HPacks: 2\x1b[8;22r\x1b[u");
}

TEST_F(Picker, AFileThatIsNoPackIsListedEmpty) {
  // The length of 18 is given because the text contains a zero byte, where a plain C string would
  // end. With the filler the file has 3018 bytes.
  host->write_file("BAD.QDB", std::string("not a data file\0\xff\x01", 18) + std::string(3000, 'x'));
  make_pack("GOOD.QDB", PackSpec{"Good", "Sports", "", "", 2});
  open_list();
  EXPECT_EQ(picker->packs.count(), 2);
  EXPECT_EQ(picker->packs.entry_at(0)->questions, 0);
  EXPECT_STREQ(picker->packs.entry_at(0)->title, "");
  EXPECT_EQ(picker->packs.entry_at(1)->questions, 2);
  key("\r");
  // The empty fields leave their bars in place, and no questions give an estimate of zero.
  EXPECT_THAT(output(), HasSubstr("<31 BAD.QDB|||0|||0:00:00.00>"));
  EXPECT_EQ(host->read_file("BAD.QDB").size(), 3018u);  // left as it was
}

TEST_F(Picker, YesOnAFileThatIsNoPackSaysSoAndImportsNothing) {
  host->write_file("BAD.QDB", std::string(3000, 'x'));
  open_list();
  key("\r");
  output();
  key("Y");
  const std::string out = output();
  // Message 69 replaces <37>, the one shown when an import starts. The picker is released all the
  // same.
  EXPECT_THAT(out, HasSubstr("<69>"));
  EXPECT_THAT(out, Not(HasSubstr("<37>")));
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_EQ(substate(), 10);
  EXPECT_EQ(picker->in_use, 0);
  EXPECT_EQ(host->read_file("BAD.QDB").size(), 3000u);  // not taken off the list
}

TEST_F(Picker, NamesThatCouldStandForAnotherFileAreNotOffered) {
  make_pack("GOOD.QDB");
  make_pack("OUTSIDE.QDB");
  // A backslash in a name is a directory step for the host's path mapping.
  std::filesystem::rename(host->path("OUTSIDE.QDB"), host->path("..\\OUT.QDB"));
  // A name longer than 15 characters would be cut to another name.
  make_pack("A_NAME_TOO_LONG.QDB");
  open_list();
  // Three files match but one is offered. The long name has 19 characters and would be cut to
  // A_NAME_TOO_LONG, losing its extension.
  ASSERT_EQ(picker->packs.count(), 1);
  EXPECT_STREQ(picker->packs.entry_at(0)->file, "GOOD.QDB");
}

TEST_F(Picker, OnePackNeedsOneStepAndNoProgressDot) {
  make_pack("ONLY.QDB");
  const std::string out = open_list();
  EXPECT_THAT(out, HasSubstr("<29>"));
  EXPECT_EQ(out.find("<30>"), std::string::npos);
  EXPECT_EQ(substate(), 30000);
}

TEST_F(Picker, OnlyTheFirstHundredPacksAreOffered) {
  // The search returns names in byte order; files that are no pack are
  // listed all the same, which keeps this cheap.
  for (int i = 0; i <= 100; ++i) {
    char name[16];
    snprintf(name, sizeof(name), "P%03d.QDB", i);
    host->write_file(name, "x");
  }
  open_list();
  EXPECT_EQ(substate(), 30000);
  ASSERT_EQ(picker->packs.count(), 100);
  // There are 101 files, P000 to P100. The search stops counting at 100, so it is the last name in
  // byte order that is left out.
  EXPECT_EQ(picker->found, 100);
  EXPECT_STREQ(picker->packs.entry_at(99)->file, "P099.QDB");
  EXPECT_EQ(screen().row(24).substr(9), "Packs: 100");
}

TEST_F(Picker, NoPackLeavesThePickerFree) {
  // The whole output is compared: neither the scan message <29> nor any screen code may appear
  // when there is nothing to list.
  EXPECT_EQ(open_list(), "<23><10>");
  EXPECT_EQ(substate(), 10);
  EXPECT_EQ(picker->in_use, 0);
  EXPECT_EQ(picker->holder, -1);
}

TEST_F(Picker, PacksAreFoundInTheMappedDirectoryInAnyLetterCase) {
  host->make_dir("D/TRIVIA");
  make_pack("D:\\TRIVIA\\quiz.qdb", PackSpec{"Lower", "Sports", "", "", 2});
  stzcpy(import_dir, "D:\\TRIVIA\\", sizeof(import_dir));
  open_list();
  // The name is shown as the file has it on disk, not turned into upper case.
  EXPECT_THAT(screen().row(8), HasSubstr("quiz.qdb"));
  EXPECT_THAT(screen().row(8), HasSubstr("Lower"));
}

TEST_F(Picker, EnterDescribesThePackWithItsEstimate) {
  // The title of 70 characters is cut twice: to 59 when the header is read and to 19 in the list
  // line.
  PackSpec spec{std::string(70, 'T'), "Sports", "Short text", "Long text", 120};
  make_pack("QUIZ.QDB", spec);
  open_list();
  // The list line shows 19 characters of the title.
  EXPECT_THAT(screen().row(8), HasSubstr(std::string(19, 'T') + " Sports"));
  key("\r");
  const std::string out = output();
  // The scroll region is opened to all 24 rows before the screen is cleared and the description
  // drawn; otherwise the list's region of rows 8 to 22 would still be in force.
  EXPECT_THAT(out, HasSubstr("\x1b[1;24r\x13\x1b[2J\x1b[1;1H\x1b[0;1;40;37m<31 QUIZ.QDB|" +
                             std::string(59, 'T') + "|Sports|120|Short text|Long text|0:10:00.00><32>"));
  EXPECT_EQ(substate(), 32);
  EXPECT_EQ(host->mode(channel), 1);
}

struct InfoAnswer {
  const char* name;
  char key;
  int substate;  // afterwards
  bool started;
};
void PrintTo(const InfoAnswer& c, std::ostream* os) { *os << c.name; }

// Listing a pack, describing it and importing it all leave the question
// directory as it was: no journal or shared-memory file beside the pack.
TEST_F(Picker, ReadingAPackLeavesNothingBesideIt) {
  make_pack("QUIZ.QDB");
  open_list();
  key("\r");
  key("Y");
  // Three questions at five seconds each take about 15 seconds, so the import is still under way
  // after 5 and over after 30 more.
  host->advance(5);
  ASSERT_TRUE(nv_trimp.is_running());  // the pack is open meanwhile
  // These are the names SQLite gives to the files it keeps beside a database.
  for (const char* beside : {"QUIZ.QDB-wal", "QUIZ.QDB-shm", "QUIZ.QDB-journal"})
    EXPECT_FALSE(host->exists(beside)) << beside;
  host->advance(30);
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_TRUE(host->exists("QUIZ.Q$$"));
  for (const char* beside : {"QUIZ.QDB-wal", "QUIZ.QDB-shm", "QUIZ.Q$$-wal", "QUIZ.Q$$-shm"})
    EXPECT_FALSE(host->exists(beside)) << beside;
}

class InfoAnswers : public Picker, public ::testing::WithParamInterface<InfoAnswer> {};

// There are three outcomes: y or Y starts the import and frees the picker, n or N draws the list
// again, and any other key tried here changes nothing.
TEST_P(InfoAnswers, DecideWhatFollows) {
  make_pack("QUIZ.QDB");
  open_list();
  key("\r");
  output();
  key(std::string(1, GetParam().key));
  const std::string out = output();
  EXPECT_EQ(substate(), GetParam().substate);
  EXPECT_EQ(nv_trimp.is_running(), GetParam().started);
  if (GetParam().started) {
    // The screen is put back before <37>, so the message appears on a normal display without the
    // list's scroll region.
    EXPECT_THAT(out, HasSubstr("\x1b[s\x1b[1;24r\x1b[2J\x1b[24;1H\x1b[0;40;1;32m\x1b[u<37>"));
    EXPECT_EQ(host->mode(channel), 0);
    EXPECT_EQ(picker->in_use, 0);
    EXPECT_EQ(picker->packs.count(), 0);
    // The path is the bare file name because import_dir is empty in this test.
    EXPECT_STREQ(nv_trimp.path, "QUIZ.QDB");
    EXPECT_STREQ(nv_trimp.header.category, "Sports");
  } else if (GetParam().substate == 30000) {
    // rfind with position 0 matches only at the start, so this checks that the output begins with
    // <34> and the list.
    EXPECT_EQ(out.rfind("<34>\x13", 0), 0u) << out;
    EXPECT_THAT(screen().row(8), HasSubstr("QUIZ.QDB"));
  } else {
    // Enter is among these keys, so pressing it twice in the list cannot start an import.
    EXPECT_EQ(out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Picker, InfoAnswers,
    ::testing::Values(InfoAnswer{"LowerY", 'y', 10, true}, InfoAnswer{"UpperY", 'Y', 10, true},
                      InfoAnswer{"LowerN", 'n', 30000, false}, InfoAnswer{"UpperN", 'N', 30000, false},
                      InfoAnswer{"Other", 'x', 32, false}, InfoAnswer{"Enter", '\r', 32, false}),
    [](const ::testing::TestParamInfo<InfoAnswer>& info) { return std::string(info.param.name); });

TEST_F(Picker, DelRenamesThePackOverAnOlderOne) {
  make_pack("OTHER.QDB");
  make_pack("QUIZ.QDB");
  host->write_file("QUIZ.Q--", "an older file");
  // Read before the deletion, so the comparison shows that QUIZ.Q-- now holds the pack and not the
  // older file's text.
  const std::string pack_bytes = host->read_file("QUIZ.QDB");
  open_list();
  key("\x1b[B");  // QUIZ.QDB is the second entry
  key(kDelete);
  EXPECT_FALSE(host->exists("QUIZ.QDB"));
  EXPECT_EQ(host->read_file("QUIZ.Q--"), pack_bytes);
  EXPECT_EQ(picker->packs.count(), 1);
  EXPECT_EQ(screen().row(24).substr(9), "Packs: 1");
  EXPECT_THAT(screen().row(8), HasSubstr("OTHER.QDB"));
  // The list has shrunk to one line; the row of the dropped pack must be blanked and the highlight
  // moved up to the entry that remains.
  EXPECT_EQ(screen().row(9), "");
  EXPECT_TRUE(screen().reverse(8, 3));
}

// Most terminals send the byte 127 for Backspace: it drops nothing.
TEST_F(Picker, TheByte127DoesNothing) {
  make_pack("QUIZ.QDB");
  open_list();
  output();
  key("\x7f");
  EXPECT_EQ(output(), "");
  EXPECT_EQ(picker->packs.count(), 1);
  EXPECT_TRUE(host->exists("QUIZ.QDB"));
}

// With option 7 on, DEL asks first: "N" keeps the pack, "Y" drops it.
TEST_F(Picker, DelAsksWhenDeletionsAreConfirmed) {
  Cfg4.confirm_delete = 1;
  make_pack("QUIZ.QDB");
  open_list();
  key(kDelete);
  // The question takes over the keys: in substate 25000 they go to confirm_input instead of the
  // picker, and either answer leads back to the list.
  EXPECT_THAT(output(), HasSubstr("<18 Pack>"));
  EXPECT_EQ(substate(), 25000);
  key("n");
  EXPECT_EQ(substate(), 30000);
  EXPECT_TRUE(host->exists("QUIZ.QDB"));
  EXPECT_THAT(screen().row(8), HasSubstr("QUIZ.QDB"));
  key(kDelete);
  key("Y");
  EXPECT_EQ(substate(), 30000);
  EXPECT_FALSE(host->exists("QUIZ.QDB"));
  EXPECT_TRUE(host->exists("QUIZ.Q--"));
  EXPECT_EQ(picker->packs.count(), 0);
}

TEST_F(Picker, DelOnTheLastLineOfAFullWindowMovesTheHighlightUp) {
  for (int i = 0; i < 16; ++i) make_pack(std::string("P").append(std::to_string(10 + i)).append(".QDB"));
  open_list();
  for (int i = 0; i < 14; ++i) key("\x1b[B");
  ASSERT_EQ(picker->line, 15);
  key(kDelete);
  EXPECT_EQ(picker->cur, 13);
  EXPECT_EQ(picker->line, 14);
  EXPECT_TRUE(screen().reverse(21, 3));
  EXPECT_THAT(screen().row(21), HasSubstr("P23.QDB"));
  EXPECT_THAT(screen().row(22), HasSubstr("P25.QDB"));
}

TEST_F(Picker, DelOfTheOnlyEntryOfTheLastPageBringsTheWindowBack) {
  for (int i = 0; i < 16; ++i) make_pack(std::string("P").append(std::to_string(10 + i)).append(".QDB"));
  open_list();
  key("\x03");  // page down: P25 alone on the second page
  ASSERT_EQ(picker->top, 15);
  key(kDelete);
  // The 15 packs left fit in one window, so top falls from 15 to 0 and the highlight lands on P24,
  // now the last entry, in row 22.
  EXPECT_EQ(picker->cur, 14);
  EXPECT_EQ(picker->top, 0);
  EXPECT_EQ(picker->line, 15);
  EXPECT_THAT(screen().row(22), HasSubstr("P24.QDB"));
  EXPECT_TRUE(screen().reverse(22, 3));
  EXPECT_THAT(screen().row(8), HasSubstr("P10.QDB"));
}

TEST_F(Picker, EnterAndDelOnAnEmptyListDoNothing) {
  make_pack("QUIZ.QDB");
  open_list();
  key(kDelete);
  // Dropping the last pack leaves the picker open on an empty list, so both keys must cope with
  // having no entry under the highlight.
  ASSERT_EQ(picker->packs.count(), 0);
  ASSERT_TRUE(host->exists("QUIZ.Q--"));
  output();
  key("\r");
  key(kDelete);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(substate(), 30000);
  // The second Delete must not touch the file that the first one renamed.
  EXPECT_TRUE(host->exists("QUIZ.Q--"));
  EXPECT_EQ(picker->packs.count(), 0);
}

TEST_F(Picker, CtrlXReturnsToTheMenuAndFreesThePicker) {
  make_pack("QUIZ.QDB");
  open_list();
  key("\x18");
  // Leaving opens the scroll region to the whole screen before clearing it, so the menu can use
  // every row.
  EXPECT_THAT(output(), HasSubstr("\x1b[1;24r\x1b[2J\x1b[24;1H\x1b[0;40;1;32m"));
  EXPECT_EQ(substate(), 10);
  EXPECT_EQ(host->mode(channel), 0);
  EXPECT_EQ(picker->in_use, 0);
  EXPECT_EQ(picker->holder, -1);
  // Only the list in memory is emptied; the pack's file stays where it was.
  EXPECT_EQ(picker->packs.count(), 0);
  EXPECT_TRUE(host->exists("QUIZ.QDB"));
}

}  // namespace
}  // namespace imptest
