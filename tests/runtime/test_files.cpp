// The path mapping, file search, and text mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/files.h"
#include "tests/runtime/rt_fixture.h"

namespace {

namespace fs = std::filesystem;

// Tests how DOS-style names reach host files: path mapping, wildcard search, text and binary
// streams, and access, rename and unlink. The fixture restarts the runtime with extra drives on
// folders inside the temporary directory. Tests create files under host names, reach them through
// DOS names in another letter case, and check the result on the host side. A last test outside the
// fixture covers mapping with no runtime started.
class FilesTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // A second runtime start with drive D: on a folder of the host directory.
    nvrt::shutdown();
    fs::create_directories(dir + "/d/trivia");
    // The same settings object is used again, so C: still points at the host directory and D: is
    // added beside it.
    settings.drives['D'] = dir + "/d";
    settings.drives['f'] = dir + "/d/trivia";  // a front end may name a drive in lower case
    std::string error;
    ASSERT_TRUE(nvrt::start(settings, &front, &error)) << error;
  }

  // Gathers the names in the order the search yields them, with "/" after a directory so that a
  // test can tell it from a file. The loop runs until a call returns 0, which also covers a
  // pattern that matches nothing.
  std::vector<std::string> search(const char* pattern, int attrs) {
    std::vector<std::string> names;
    fndblk b{};
    for (int ok = fnd1st(&b, pattern, attrs); ok; ok = fndnxt(&b))
      names.push_back(std::string(b.name) + (b.attr & FA_DIREC ? "/" : ""));
    EXPECT_EQ(b.state, nullptr);  // a finished search holds nothing
    return names;
  }
};

TEST_F(FilesTest, PathsMapOntoTheHostIgnoringLetterCase) {
  write("d/trivia/quiz.qdb", "q");
  write("NV_TRVNT.MCV", "m");
  const std::pair<const char*, std::string> cases[] = {
      {"D:\\TRIVIA\\QUIZ.QDB", dir + "/d/trivia/quiz.qdb"},
      {"d:\\Trivia\\", dir + "/d/trivia"},
      {"D:TRIVIA", dir + "/d/trivia"},
      {"nv_trvnt.mcv", dir + "/NV_TRVNT.MCV"},
      {"NV_TRVNT.MCV", dir + "/NV_TRVNT.MCV"},
      // a new file (or folder) keeps the name as given, below what exists
      {"D:\\TRIVIA\\NEW\\NV_TRQDB.DAT", dir + "/d/trivia/NEW/NV_TRQDB.DAT"},
      {"C:\\D\\TRIVIA", dir + "/d/trivia"},
      {"f:\\QUIZ.QDB", dir + "/d/trivia/quiz.qdb"},
      {"E:\\TRIVIA", ""},  // no drive E: configured
  };
  for (const auto& [dos, want] : cases) EXPECT_EQ(nvrt::map_path(dos), want) << dos;
  char out[16];
  // A 16-byte buffer holds 15 characters and the terminator, so a longer path is cut rather than
  // written past the end.
  EXPECT_STREQ(nv_map_path("NV_TRVNT.MCV", out, sizeof out), (dir + "/NV_TRVNT.MCV").substr(0, 15).c_str());
}

TEST_F(FilesTest, UnixPathsInCapitalsFindTheirFolders) {
  // This also capitalizes the random suffix of the temporary directory, so every folder on the way
  // down has to be matched without regard to case.
  std::string upper = dir;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  EXPECT_EQ(nvrt::map_path(upper + "/D/TRIVIA"), dir + "/d/trivia");
  // X.QDB does not exist, so it keeps its capitals while the folders above it take their host
  // spelling.
  EXPECT_EQ(nvrt::map_path(upper + "\\D\\TRIVIA\\X.QDB"), dir + "/d/trivia/X.QDB");
}

TEST_F(FilesTest, SearchMatchesWildcardsWithoutRegardToCase) {
  write("d/trivia/quiz.qdb", "12345");
  write("d/trivia/Alpha.QDB", "");
  write("d/trivia/old.q$$", "");
  write("d/trivia/notes.txt", "");
  fs::create_directories(dir + "/d/trivia/packs.qdb");
  // packs.qdb fits the pattern but is a directory, so it stays out without FA_DIREC. ElementsAre
  // also checks the order of the names.
  EXPECT_THAT(search("D:\\TRIVIA\\*.QDB", 0), ::testing::ElementsAre("Alpha.QDB", "quiz.qdb"));
  // FA_DIREC adds directories to the files; it does not limit the search to them.
  EXPECT_THAT(search("D:\\TRIVIA\\*.QDB", FA_DIREC),
              ::testing::ElementsAre("Alpha.QDB", "packs.qdb/", "quiz.qdb"));
  // Each "?" stands for exactly one character: Alpha and notes have five before the dot, while
  // quiz has four and old has three.
  EXPECT_THAT(search("d:\\trivia\\?????.*", 0), ::testing::ElementsAre("Alpha.QDB", "notes.txt"));
  // A bare "*" also takes names with an extension: the four files match, and the folder is left
  // out.
  EXPECT_THAT(search("D:\\TRIVIA\\*", 0).size(), 4u);
  EXPECT_THAT(search("D:\\TRIVIA\\QUIZ.QDB", 0), ::testing::ElementsAre("quiz.qdb"));
  EXPECT_THAT(search("D:\\TRIVIA\\*.DAT", 0), ::testing::IsEmpty());
  EXPECT_THAT(search("D:\\NOWHERE\\*", 0), ::testing::IsEmpty());
  // A directory is found by name only with FA_DIREC; "." and ".." never.
  EXPECT_THAT(search("D:\\TRIVIA", 0), ::testing::IsEmpty());
  EXPECT_THAT(search("D:\\TRIVIA", FA_DIREC), ::testing::ElementsAre("trivia/"));
  EXPECT_THAT(search("D:\\TRIVIA\\.", FA_DIREC), ::testing::IsEmpty());
  EXPECT_THAT(search("D:\\TRIVIA\\..", FA_DIREC), ::testing::IsEmpty());
  EXPECT_THAT(search("D:\\TRIVIA\\.*", FA_DIREC), ::testing::IsEmpty());
  fndblk b{};
  ASSERT_EQ(fnd1st(&b, "D:\\TRIVIA\\QUIZ.QDB", 0), 1);
  EXPECT_EQ(b.size, 5);
}

TEST_F(FilesTest, SearchesLeftOpenCostNothingAndEndEarly) {
  write("d/trivia/a.qdb", "");
  write("d/trivia/b.qdb", "");
  fndblk first{}, second{};
  ASSERT_EQ(fnd1st(&first, "D:\\TRIVIA\\*.QDB", 0), 1);
  ASSERT_EQ(fnd1st(&second, "D:\\TRIVIA\\*.QDB", 0), 1);
  // The first search stood on a.qdb and moves to b.qdb, although another search over the same
  // folder was started in between.
  ASSERT_EQ(fndnxt(&first), 1);  // two searches run side by side
  EXPECT_STREQ(first.name, "b.qdb");
  fndend(&second);
  EXPECT_EQ(second.state, nullptr);
  // After fndend the block can still be passed to fndnxt, which reports no further match.
  EXPECT_EQ(fndnxt(&second), 0);
  EXPECT_EQ(fndnxt(&first), 0);
  // Many searches never finished: the host keeps a bounded number.
  for (int i = 0; i < 200; ++i) {
    // The block goes out of scope with b.qdb still unread and without fndend, so each pass leaves
    // a search open; starting the next one must still succeed.
    fndblk b{};
    ASSERT_EQ(fnd1st(&b, "D:\\TRIVIA\\*.QDB", 0), 1);
  }
}

TEST_F(FilesTest, TextModeWritesCrLfAndReadsItBack) {
  FILE* f = nv_fopen("D:\\TRIVIA\\LOG.TXT", "wt");
  ASSERT_NE(f, nullptr);
  std::fputs("one\ntwo\r\nbare\rend\n", f);
  std::fclose(f);
  // Each "\n" gains a CR, even after a CR already in the text, so "two\r\n" is stored as
  // "two\r\r\n". The CR in "bare\rend" is written unchanged.
  EXPECT_EQ(read("d/trivia/LOG.TXT"), "one\r\ntwo\r\r\nbare\rend\r\n");
  // The lower-case name must find the existing LOG.TXT; otherwise the append would start a second
  // file.
  f = nv_fopen("d:\\trivia\\log.txt", "a");
  ASSERT_NE(f, nullptr);
  std::fputs("more\n", f);
  std::fclose(f);
  EXPECT_EQ(read("d/trivia/LOG.TXT"), "one\r\ntwo\r\r\nbare\rend\r\nmore\r\n");

  f = nv_fopen("D:\\TRIVIA\\LOG.TXT", "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  // Reading drops just the CR directly before an LF: "two\r\r\n" comes back as "two\r\n", which is
  // what was written.
  EXPECT_EQ(std::string(buf, n), "one\ntwo\r\nbare\rend\nmore\n");

  // A CR LF split across two reads still comes out as one "\n".
  write("d/trivia/SPLIT.TXT", "ab\r\ncd\r\n");
  f = nv_fopen("D:\\TRIVIA\\SPLIT.TXT", "rt");
  ASSERT_NE(f, nullptr);
  // Without a buffer the stream fetches single characters, which puts the CR and its LF in
  // separate reads. setvbuf has to come before the first read.
  setvbuf(f, nullptr, _IONBF, 0);
  std::string got;
  for (int c; (c = std::fgetc(f)) != EOF;) got.push_back(static_cast<char>(c));
  std::fclose(f);
  EXPECT_EQ(got, "ab\ncd\n");

  // Asking for the position after a lone CR loses nothing.
  write("d/trivia/CR.TXT", "a\rbc");
  f = nv_fopen("D:\\TRIVIA\\CR.TXT", "r");
  ASSERT_NE(f, nullptr);
  setvbuf(f, nullptr, _IONBF, 0);
  EXPECT_EQ(std::fgetc(f), 'a');
  EXPECT_EQ(std::fgetc(f), '\r');
  // The position is 2, after "a" and the CR, although telling a lone CR from a CR LF depends on
  // the byte that follows. That byte must still come out next.
  EXPECT_EQ(std::ftell(f), 2);
  EXPECT_EQ(std::fgetc(f), 'b');
  EXPECT_EQ(std::fgetc(f), 'c');
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
}

TEST_F(FilesTest, BinaryModeLeavesBytesAlone) {
  // The length is given because the text holds a NUL, at which a plain literal would end.
  const std::string bytes("a\r\nb\n\0\xff", 7);
  FILE* f = nv_fopen("D:\\TRIVIA\\NV_TRCAT.DB", "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_EQ(read("d/trivia/NV_TRCAT.DB"), bytes);
  f = nv_fopen("D:\\TRIVIA\\nv_trcat.db", "rb");
  ASSERT_NE(f, nullptr);
  char buf[16];
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), bytes.size());
  std::fclose(f);
  EXPECT_EQ(std::string(buf, bytes.size()), bytes);
}

TEST_F(FilesTest, AccessUnlinkAndRenameUseTheMapping) {
  write("d/trivia/quiz.qdb", "q");
  EXPECT_EQ(nv_access("D:\\TRIVIA\\QUIZ.QDB", R_OK), 0);
  EXPECT_NE(nv_access("D:\\TRIVIA\\NONE.QDB", F_OK), 0);
  EXPECT_NE(nv_access("E:\\QUIZ.QDB", F_OK), 0);
  // The new name does not exist yet, so it is created with the capitals given here, as the next
  // check shows.
  ASSERT_EQ(nv_rename("D:\\TRIVIA\\QUIZ.QDB", "D:\\TRIVIA\\QUIZ.Q$$"), 0);
  EXPECT_TRUE(fs::exists(dir + "/d/trivia/QUIZ.Q$$"));
  EXPECT_FALSE(fs::exists(dir + "/d/trivia/quiz.qdb"));
  EXPECT_EQ(nv_unlink("d:\\trivia\\quiz.q$$"), 0);
  EXPECT_FALSE(fs::exists(dir + "/d/trivia/QUIZ.Q$$"));
  // The file is already gone, so a second unlink must report failure.
  EXPECT_NE(nv_unlink("D:\\TRIVIA\\QUIZ.Q$$"), 0);
  EXPECT_EQ(nv_fopen("E:\\X.TXT", "w"), nullptr);
}

TEST(FilesWithoutARuntime, RelativePathsAreTakenInTheCurrentDirectory) {
  std::string tmp = (fs::temp_directory_path() / "nvfiles-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmp.data()), nullptr);
  fs::path before = fs::current_path();
  fs::current_path(tmp);
  { std::ofstream(tmp + "/quiz.qdb") << "q"; }
  EXPECT_EQ(nvrt::map_path("QUIZ.QDB"), "./quiz.qdb");
  EXPECT_EQ(nvrt::map_path("D:\\QUIZ.QDB"), "");  // no drives without settings
  fndblk b{};
  EXPECT_EQ(fnd1st(&b, "*.QDB", 0), 1);
  EXPECT_STREQ(b.name, "quiz.qdb");
  // The old directory is restored before the temporary one is removed, so later tests do not run
  // in a deleted directory.
  fs::current_path(before);
  fs::remove_all(tmp);
}

}  // namespace
