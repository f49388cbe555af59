// The category list: numbering, names, lookup, and its file, good and bad.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/cat_host.h"
#include "triviant/store/nv_trcat.h"

namespace {

// The seven lines a saved list starts with, up to and including the "~" line; the entries follow
// as raw records. Tests compare this text byte for byte, the date line included, and use its
// strlen as the offset of the first entry.
const char kHeader[] =
    ";\n"
    "; File: NV_TRCAT.DB\n"
    "; Date: 12/22/26\n"
    ";\n"
    "; Comments: Triviant Category database. Please DO NOT delete.\n"
    ";\n"
    "~\n";

// Builds one record as it lies in the file. A text that fills its field, such as 24 characters for
// a name, is stored without a terminating zero, and nothing is trimmed or upper-cased, so a test
// can write records that add_category would not produce.
std::string entry_bytes(const std::string& name, const std::string& type, int32_t catno, int16_t ingen) {
  NV_CatEntry e{};
  memcpy(e.name, name.data(), std::min(name.size(), sizeof(e.name)));
  memcpy(e.type, type.data(), std::min(type.size(), sizeof(e.type)));
  e.catno = catno;
  e.ingen = ingen;
  return std::string(reinterpret_cast<const char*>(&e), sizeof(e));
}

// Numbers in table order. The list must hold no nameless entry, because entry_at gives a null
// pointer for one and the result is dereferenced unchecked.
std::vector<int> catnos(const NV_TRCat_List& list) {
  std::vector<int> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list.entry_at(i)->catno);
  return out;
}

// The host is a member, so it exists before a test body makes its lists and outlives them; each
// test starts with a new one.
class CatList : public ::testing::Test {
 protected:
  CatHost host;
};

TEST_F(CatList, MissingFileGivesTheDefaultListSavedByteForByte) {
  // The constructor alone creates the default list and saves it; no fsave call is needed before
  // the file is read back.
  NV_TRCat_List list("NV_TRCAT.DB");
  ASSERT_EQ(list.count(), 1);
  const NV_CatEntry* general = list.entry_at(0);
  ASSERT_NE(general, nullptr);
  EXPECT_STREQ(general->name, "GENERAL");
  EXPECT_STREQ(general->type, "NORMAL");
  EXPECT_EQ(general->catno, 0);
  EXPECT_EQ(general->ingen, 1);
  EXPECT_EQ(host.read_file("NV_TRCAT.DB"), kHeader + entry_bytes("GENERAL", "NORMAL", 0, 1));
  // The new file replaced the old one; nothing is left beside it.
  EXPECT_FALSE(host.exists("NV_TRCAT.$$$"));
}

TEST_F(CatList, NewCategoryTakesTheLowestFreeNumberAndSurvivesReload) {
  {
    NV_TRCat_List list("NV_TRCAT.DB");
    EXPECT_EQ(list.add_category("one", 1), 1);
    EXPECT_EQ(list.add_category("two", 0), 2);
    EXPECT_EQ(list.add_category("three", 1), 3);
    // Number 1 becomes free while 2 and 3 keep theirs, so numbers are not closed up. The next add
    // takes 1 and is placed between 0 and 2, not appended; the one after finds 0 to 3 taken and
    // gets 4.
    list.delete_category(1);
    EXPECT_EQ(catnos(list), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(list.add_category("again", 1), 1);
    EXPECT_STREQ(list.entry_at(1)->name, "AGAIN");
    EXPECT_EQ(list.add_category("four", 0), 4);
    EXPECT_STREQ(list.entry_at(4)->name, "FOUR");
    EXPECT_EQ(catnos(list), (std::vector<int>{0, 1, 2, 3, 4}));
  }
  // Reads what the adds and the delete saved on their own: the block above never calls fsave.
  NV_TRCat_List reloaded("NV_TRCAT.DB");
  EXPECT_EQ(catnos(reloaded), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_STREQ(reloaded.entry_at(2)->name, "TWO");
  EXPECT_EQ(reloaded.entry_at(2)->ingen, 0);
  EXPECT_EQ(host.read_file("NV_TRCAT.DB").size(), strlen(kHeader) + 5 * sizeof(NV_CatEntry));
}

TEST_F(CatList, NamesAreCutTrimmedUpperCasedAndBlanksStoredAs255) {
  NV_TRCat_List list("NV_TRCAT.DB");
  // Leading blanks belong to the name, trailing ones do not. With GENERAL at 0, this add and the
  // next get 1 and 2, so number and table index are the same here.
  int words = list.add_category("  two words  ", 1);
  EXPECT_STREQ(list.entry_by_catno(words)->name, "\xff\xffTWO\xffWORDS");
  // 30 characters: the cut to 23 leaves a blank last, which is trimmed.
  int cut = list.add_category("abcdefghij klmnopqrstuv wxyz12", 1);
  // Ten letters, the inner blank and the twelve letters K to V make exactly 23 characters; the
  // second blank and "wxyz12" are dropped.
  EXPECT_STREQ(list.entry_by_catno(cut)->name, "ABCDEFGHIJ\xffKLMNOPQRSTUV");
  // A trailing tab is trimmed like a blank. A null name, as in the second update below, keeps the
  // stored name and changes ingen alone.
  list.update_category(cut, "renamed\t", 0);
  EXPECT_STREQ(list.entry_by_catno(cut)->name, "RENAMED");
  EXPECT_EQ(list.entry_by_catno(cut)->ingen, 0);
  list.update_category(cut, nullptr, 1);
  EXPECT_STREQ(list.entry_by_catno(cut)->name, "RENAMED");
  EXPECT_EQ(list.entry_by_catno(cut)->ingen, 1);
  EXPECT_STREQ(list.entry_by_catno(cut)->type, "NORMAL");

  // A lookup ignores case and treats a blank and byte 255 as equal, but does not trim: "GENERAL "
  // fails although add_category would have stored it as GENERAL. Empty and null names give -1.
  struct Lookup {
    const char* name;
    int catno;
  } cases[] = {
      {"GENERAL", 0},
      {"general", 0},
      {"GENERAL ", -1},
      {" GENERAL", -1},
      {"  two words", words},
      {"  TWO wOrDs", words},
      {"two words", -1},
      {"  two words ", -1},
      {"\xff\xfftwo\xffwords", words},
      {"renamed", cut},
      {"", -1},
      {nullptr, -1},
  };
  for (const Lookup& c : cases) {
    EXPECT_EQ(list.find_catno(c.name), c.catno) << (c.name != nullptr ? c.name : "(null)");
  }
  // A looked-up name is cut to 23 characters before the comparison.
  int full = list.add_category("abcdefghijklmnopqrstuvw", 1);
  EXPECT_EQ(list.find_catno("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), full);
}

TEST_F(CatList, TwoHundredFiftyEntriesAtMost) {
  NV_TRCat_List list("NV_TRCAT.DB");
  // Starts at 1 because GENERAL already holds number 0; 249 adds therefore fill the table, and
  // each number returned equals i.
  for (int i = 1; i < NV_TRCat_List::kMaxEntries; ++i) {
    ASSERT_EQ(list.add_category(std::string("C").append(std::to_string(i)).c_str(), 1), i);
  }
  EXPECT_EQ(list.count(), 250);
  // A refused add still saves: the file comes back although it was removed.
  host.remove("NV_TRCAT.DB");
  EXPECT_EQ(list.add_category("one too many", 1), -1);
  EXPECT_EQ(list.count(), 250);
  EXPECT_EQ(list.find_catno("ONE TOO MANY"), -1);
  EXPECT_EQ(host.read_file("NV_TRCAT.DB").size(), strlen(kHeader) + 250 * sizeof(NV_CatEntry));
  EXPECT_EQ(list.entry_at(249)->catno, 249);
  EXPECT_EQ(list.entry_at(250), nullptr);
}

TEST_F(CatList, AFileLongerThanTheTableLoadsItsFirst250AndIgnoresAPartialEntry) {
  // Entries 0 to 259 are written, so the last one loaded is C249 at index 249.
  std::string bytes = kHeader;
  for (int i = 0; i < 260; ++i)
    bytes += entry_bytes(std::string("C").append(std::to_string(i)), "NORMAL", i, 1);
  host.write_file("NV_TRCAT.DB", bytes);
  NV_TRCat_List full("NV_TRCAT.DB");
  EXPECT_EQ(full.count(), 250);
  EXPECT_STREQ(full.entry_at(249)->name, "C249");

  // 47 bytes are less than a whole record. The load must end at the last complete entry and not
  // count this remainder.
  const std::string cut = entry_bytes("B", "NORMAL", 1, 0).substr(0, 47);
  host.write_file("NV_TRCAT.DB", kHeader + entry_bytes("A", "NORMAL", 0, 1) + cut);
  NV_TRCat_List partial("NV_TRCAT.DB");
  EXPECT_EQ(partial.count(), 1);
  EXPECT_STREQ(partial.entry_at(0)->name, "A");
}

TEST_F(CatList, FilesWithoutATildeLineAreReplacedByTheDefaultListAndLogged) {
  // An empty file, comments that end without a "~" line, and one long run of text with no line end
  // at all. After each load the file on disk must already be the default one.
  const std::string damaged[] = {"", ";\n; only comments\n;\n", std::string(300, 'x')};
  for (const std::string& bytes : damaged) {
    host.write_file("NV_TRCAT.DB", bytes);
    NV_TRCat_List list("NV_TRCAT.DB");
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.find_catno("GENERAL"), 0);
    EXPECT_EQ(host.read_file("NV_TRCAT.DB"), kHeader + entry_bytes("GENERAL", "NORMAL", 0, 1));
  }
  // Checked once after the loop, so it proves that the message was logged, not that each of the
  // three files caused it.
  EXPECT_NE(host.log().find("nv_trcat: NV_TRCat_List::fload(): line 76: Triviant category "
                            "database file \"NV_TRCAT.DB\" is corrupt!"),
            std::string::npos);
}

// A header without entries is a valid list, unlike a file without the "~" line: GENERAL is not put
// back and the file stays as it was.
TEST_F(CatList, TheSevenLinesAloneAreAnEmptyList) {
  host.write_file("NV_TRCAT.DB", kHeader);
  NV_TRCat_List list("NV_TRCAT.DB");
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.entry_at(0), nullptr);
  EXPECT_EQ(list.find_catno("GENERAL"), -1);
  EXPECT_EQ(host.read_file("NV_TRCAT.DB"), kHeader);
}

TEST_F(CatList, CommentsOfAnyShapeAreSkippedUpToTheTilde) {
  // CR LF line ends, a line longer than one 126-character piece, and a
  // "~" line that carries more text.
  std::string bytes = ";\r\n" + std::string(400, ';') + "\r\n; x\r\n~ entries follow\r\n";
  // The record begins right after the line end of the "~" line; the text behind the tilde must be
  // skipped too, or the entry would be read from the wrong offset.
  bytes += entry_bytes("SPORT", "NORMAL", 3, 1);
  host.write_file("NV_TRCAT.DB", bytes);
  NV_TRCat_List list("NV_TRCAT.DB");
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.find_catno("sport"), 3);
}

TEST_F(CatList, UnterminatedNamesAndTypesAreCutToTheirField) {
  // The first record has no terminating zero in either text field. Read as a C string, its name
  // would run on into the type. The second record shows that the cut leaves the following entry
  // intact.
  std::string bytes = kHeader + entry_bytes(std::string(24, 'N'), std::string(16, 'T'), 0, 1) +
                      entry_bytes("AFTER", "NORMAL", 1, 1);
  host.write_file("NV_TRCAT.DB", bytes);
  NV_TRCat_List list("NV_TRCAT.DB");
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(std::string(list.entry_at(0)->name), std::string(23, 'N'));
  EXPECT_EQ(std::string(list.entry_at(0)->type), std::string(15, 'T'));
  EXPECT_EQ(list.find_catno(std::string(23, 'n').c_str()), 0);
  EXPECT_STREQ(list.entry_at(1)->name, "AFTER");
  EXPECT_EQ(list.find_catno("after"), 1);
}

TEST_F(CatList, EntriesWithEmptyNamesAndOutOfRangeIndexesAreNotHandedOut) {
  host.write_file("NV_TRCAT.DB", kHeader + entry_bytes("A", "NORMAL", 0, 1) +
                                     entry_bytes("", "NORMAL", 1, 1) + entry_bytes("C", "NORMAL", 2, 1));
  NV_TRCat_List list("NV_TRCAT.DB");
  EXPECT_EQ(list.count(), 3);
  EXPECT_NE(list.entry_at(0), nullptr);
  // A nameless entry still counts and keeps its index, so a loop up to count() has to expect a
  // null pointer in between.
  EXPECT_EQ(list.entry_at(1), nullptr);
  EXPECT_NE(list.entry_at(2), nullptr);
  EXPECT_EQ(list.entry_at(-1), nullptr);
  EXPECT_EQ(list.entry_at(3), nullptr);
  EXPECT_EQ(list.entry_by_catno(2), list.entry_at(2));
  EXPECT_EQ(list.entry_by_catno(7), nullptr);

  // Out of range: nothing changes, but the list is saved.
  host.remove("NV_TRCAT.DB");
  list.update_category(3, "X", 0);
  list.delete_category(-1);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(host.read_file("NV_TRCAT.DB").size(), strlen(kHeader) + 3 * sizeof(NV_CatEntry));
}

TEST_F(CatList, PositionOfFindsTheFirstMatchWhateverTheHint) {
  // A file may hold a name twice (in any case) and a nameless entry that
  // ends what is looked at.
  host.write_file("NV_TRCAT.DB", kHeader + entry_bytes("A", "NORMAL", 0, 1) +
                                     entry_bytes("B", "NORMAL", 1, 1) + entry_bytes("C", "NORMAL", 2, 1) +
                                     entry_bytes("", "NORMAL", 3, 1) + entry_bytes("D", "NORMAL", 4, 1));
  NV_TRCat_List list("NV_TRCAT.DB");
  // The hint is only a first guess: a wrong one, or one outside the table such as 7 or -1, still
  // leads to the right index. D at index 4 is not found even with its own index as hint, because
  // the nameless entry at 3 comes before it.
  struct Case {
    const char* name;
    int hint;
    int found;
  } distinct[] = {{"b", 1, 1}, {"b", 0, 1}, {"b", 7, 1}, {"c", -1, 2}, {"D", 4, -1}, {"", 3, -1}};
  for (const Case& c : distinct) EXPECT_EQ(list.position_of(c.name, c.hint), c.found) << c.name;
  EXPECT_EQ(list.position_of(nullptr, 0), -1);

  // A change is seen at once: a rename makes the name appear twice, and a
  // hint on the later one must not win.
  list.update_category(2, "b", 1);
  EXPECT_EQ(list.position_of("B", 2), 1);
  list.delete_category(1);
  EXPECT_EQ(list.position_of("B", 0), 1);
  EXPECT_EQ(list.position_of("B", 1), 1);
}

TEST_F(CatList, AFailedSaveIsLoggedAndLeavesFileAndListAlone) {
  NV_TRCat_List list("NV_TRCAT.DB");
  ASSERT_EQ(list.add_category("kept", 1), 1);
  const std::string before = host.read_file("NV_TRCAT.DB");
  // The new file cannot be made beside the old one.
  host.make_dir("NV_TRCAT.$$$");
  EXPECT_EQ(list.fsave(), 0);
  // The add returns its new number although its save fails: the list in memory goes ahead of the
  // file until a later fsave succeeds.
  EXPECT_EQ(list.add_category("lost on disk", 1), 2);
  EXPECT_EQ(host.read_file("NV_TRCAT.DB"), before);
  EXPECT_EQ(list.count(), 3);
  EXPECT_NE(host.log().find("nv_trcat: NV_TRCat_List::fsave(): line 47: Could not open "
                            "\"NV_TRCAT.DB\" for writing!"),
            std::string::npos);
  host.remove("NV_TRCAT.$$$");
  EXPECT_EQ(list.fsave(), 1);
  NV_TRCat_List reloaded("NV_TRCAT.DB");
  EXPECT_EQ(reloaded.find_catno("LOST ON DISK"), 2);
}

// A name in a file edited by hand may hold control bytes: they are taken
// as stored, so that the name is found by its own bytes, as every other.
TEST_F(CatList, ControlBytesInANameAreKeptAndFound) {
  host.write_file("NV_TRCAT.DB", kHeader + entry_bytes("GENERAL", "NORMAL", 0, 1) +
                                     entry_bytes("A\x1b[2JB\x07", "NORMAL", 1, 1) +
                                     entry_bytes("TAB\tDEL\x7f", "NORMAL", 2, 1));
  NV_TRCat_List list("NV_TRCAT.DB");
  ASSERT_EQ(list.count(), 3);
  EXPECT_STREQ(list.entry_at(1)->name, "A\x1b[2JB\x07");
  EXPECT_EQ(list.find_catno("a\x1b[2jb\x07"), 1);
  EXPECT_EQ(list.find_catno("TAB\tDEL\x7f"), 2);
  // A blank in the lookup becomes byte 255 and does not stand for a control byte, so this spelling
  // matches nothing.
  EXPECT_EQ(list.find_catno("A [2JB "), -1);
}

// The temporary file stands beside the list, in its own directory, also
// when a directory's name holds a dot and the list's name none: a file or
// directory where a cut at that dot would lead stays out of the way.
TEST_F(CatList, TheTemporaryFileStaysInTheListsDirectory) {
  host.make_dir("MY.DIR");
  // Cutting "MY.DIR\NV_TRCAT" at its last dot would give "MY.$$$" as the temporary name. With a
  // directory there, such a save could not open its file.
  host.make_dir("MY.$$$");
  for (const char* path : {"MY.DIR\\NV_TRCAT", "MY.DIR/NV_TRCAT"}) {
    SCOPED_TRACE(path);
    {
      NV_TRCat_List list(path);
      ASSERT_GE(list.add_category("dotted", 1), 1);
    }
    EXPECT_TRUE(host.exists("MY.DIR/NV_TRCAT"));
    EXPECT_FALSE(host.exists("MY.DIR/NV_TRCAT.$$$"));
    NV_TRCat_List reloaded(path);
    EXPECT_NE(reloaded.find_catno("DOTTED"), -1);
    // The second spelling must start without a file as well; otherwise it would find the DOTTED
    // entry saved under the first.
    host.remove("MY.DIR/NV_TRCAT");
  }
}

TEST_F(CatList, AWriteCutShortLeavesTheOldFileWhole) {
  NV_TRCat_List list("NV_TRCAT.DB");
  for (int i = 1; i < NV_TRCat_List::kMaxEntries; ++i) {
    ASSERT_EQ(list.add_category(std::string("C").append(std::to_string(i)).c_str(), 1), i);
  }
  const std::string before = host.read_file("NV_TRCAT.DB");
  // Makes sure that a full save is far larger than the limit of 4096 bytes set below, so the write
  // has to fail partway.
  ASSERT_GT(before.size(), 12000u);

  // The disk fills up after 4 KiB of the new file.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Only the soft limit is lowered; the hard limit stays, which lets the process raise it again
  // afterwards.
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  // By default SIGXFSZ ends the process. Ignored, it turns a write past the limit into an ordinary
  // error that fsave can report, so this has to come before the limit is set.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  list.update_category(7, "changed", 0);
  int saved = list.fsave();
  // The limit holds for the whole process, so it is lifted before the checks, and the signal
  // handler is put back only after that.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(saved, 0);
  EXPECT_EQ(host.read_file("NV_TRCAT.DB"), before);
  EXPECT_FALSE(host.exists("NV_TRCAT.$$$"));
  EXPECT_NE(host.log().find("nv_trcat: NV_TRCat_List::fsave(): line 47: Could not write "
                            "\"NV_TRCAT.DB\"!"),
            std::string::npos);
  // Memory kept the change; the next save that succeeds stores it.
  EXPECT_STREQ(list.entry_at(7)->name, "CHANGED");
  ASSERT_EQ(list.fsave(), 1);
  NV_TRCat_List reloaded("NV_TRCAT.DB");
  EXPECT_EQ(reloaded.find_catno("changed"), 7);
  EXPECT_EQ(reloaded.count(), 250);
}

TEST_F(CatList, EncodeSpacesTurnsEveryBlankInPlace) {
  // Leading, inner and trailing blanks are all replaced and none trimmed, so the length stays 6.
  // The expected text is split into pieces because a and b are hex digits and would otherwise be
  // read as part of the \xff escape.
  char text[] = " a b  ";
  EXPECT_EQ(NV_TRCat_List::encode_spaces(text), text);
  EXPECT_STREQ(text,
               "\xff"
               "a\xff"
               "b\xff\xff");
}

}  // namespace
