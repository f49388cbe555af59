// The diagnostic log NV_LOG.LOG and the exported DebugLog, on the runtime
// without the module: the file's header and lines (CR LF), appending, a log
// that cannot be opened, the identity, and the debugging channel.
#include "triviant/core/nv_log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/scripted_host.h"

// The host's debugging channel, taken over by this test so that the text
// arrives exactly as DebugLog handed it over.
static std::vector<std::string> debug_texts;
// Each text is copied into a std::string, so a later call that reuses the caller's buffer cannot
// change what was recorded.
extern "C" void nv_debug_output(const char* text) { debug_texts.emplace_back(text); }

namespace {

// The date is the scripted host's starting day, so the expected files below hold whatever the real
// clock says.
const char kHeader[] =
    ":\r\n"
    ": File: NV_LOG.LOG\r\n"
    ": Date: 12/22/26\r\n"
    ":\r\n"
    ": Comments: This file contains a log of information that may be useful\r\n"
    ":           when phoning Norvane BBS for technical support.  Please do\r\n"
    ":           not edit or erase this file.\r\n"
    ":\r\n";

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostOptions options;
    options.load_module = false;
    host = std::make_unique<ScriptedHost>(options);
    ASSERT_TRUE(host->start()) << host->error();
    // The identity outlives a single test, and setting it is ignored while one is set. Without
    // this reset first, the next line could leave another test's file name in force.
    reset_log_identity();
    set_log_identity("NV_LOG.LOG", "Norvane BBS");
    debug_texts.clear();
  }
  void TearDown() override { reset_log_identity(); }

  std::unique_ptr<ScriptedHost> host;
};

TEST_F(LogTest, FirstLineComesWithTheHeaderLaterLinesAreAppended) {
  // The result counts the formatted message plus one line end, 52 here. The time stamp and product
  // prefix are not in it, and the CR LF in the file counts as one.
  EXPECT_EQ(write_log("Triviant DE30RO", "2.10", "%s: NV_input(): line %d: usrptr->substt = %d", "nv_trvnt",
                      790, 77),
            static_cast<int>(std::string("nv_trvnt: NV_input(): line 790: usrptr->substt = 77\n").size()));
  // 62 seconds take the clock from 12:00:00 to 12:01:02, the stamp expected on the second line.
  host->advance(62);
  write_log("Triviant DE30RO", "2.10", "NV_TRImp::save(): Could not open \"%s\" for writing!",
            "NV_TRQDB.IMP");
  EXPECT_EQ(host->read_file("NV_LOG.LOG"),
            std::string(kHeader) +
                "12/22/26 12:00:00: Triviant DE30RO 2.10: nv_trvnt: NV_input(): line 790: "
                "usrptr->substt = 77\r\n"
                "12/22/26 12:01:02: Triviant DE30RO 2.10: NV_TRImp::save(): Could not open "
                "\"NV_TRQDB.IMP\" for writing!\r\n");
}

TEST_F(LogTest, ARemovedLogStartsAgainWithAHeader) {
  write_log("T", "1", "first");
  host->remove("NV_LOG.LOG");
  // The header depends on the file being absent at the time of the write, not on it being the
  // first write of the run.
  write_log("T", "1", "second");
  EXPECT_EQ(host->read_file("NV_LOG.LOG"), std::string(kHeader) + "12/22/26 12:00:00: T 1: second\r\n");
}

TEST_F(LogTest, ALogThatCannotBeOpenedCostsOnlyTheLine) {
  host->make_dir("NV_LOG.LOG");  // a directory where the file should be
  EXPECT_EQ(write_log("T", "1", "lost"), -1);
  host->remove("NV_LOG.LOG");
  write_log("T", "1", "kept");
  // The lost line is not kept for later, and the failed attempt does not use up the header.
  EXPECT_EQ(host->read_file("NV_LOG.LOG"), std::string(kHeader) + "12/22/26 12:00:00: T 1: kept\r\n");
}

TEST_F(LogTest, TheMessageIsCutTo511Characters) {
  std::string long_text(600, 'x');
  write_log("T", "1", "%s", long_text.c_str());
  // The limit covers the message alone: stamp, prefix and CR LF come on top of the 511 characters.
  EXPECT_EQ(host->read_file("NV_LOG.LOG"),
            std::string(kHeader) + "12/22/26 12:00:00: T 1: " + std::string(511, 'x') + "\r\n");
}

TEST_F(LogTest, TheIdentityIsFixedUntilItIsReset) {
  set_log_identity("OTHER.LOG", "Somebody Else");  // ignored: already set
  write_log("T", "1", "one");
  EXPECT_TRUE(host->exists("NV_LOG.LOG"));
  EXPECT_FALSE(host->exists("OTHER.LOG"));

  reset_log_identity();
  set_log_identity("OTHER.LOG", "Somebody Else");
  write_log("T", "1", "two");
  std::string other = host->read_file("OTHER.LOG");
  EXPECT_NE(other.find(": File: OTHER.LOG\r\n"), std::string::npos) << other;
  EXPECT_NE(other.find("when phoning Somebody Else for technical support."), std::string::npos);
}

TEST_F(LogTest, DebugLogAddsOneLineEndAndWritesNoFile) {
  DebugLog("%s=%d", "points", 5);
  DebugLog("ends with one\n");
  DebugLog("%s", std::string(700, 'y').c_str());
  ASSERT_EQ(debug_texts.size(), 3u);
  EXPECT_EQ(debug_texts[0], "points=5\n");
  // A line end already in the text is not recognised, so two arrive.
  EXPECT_EQ(debug_texts[1], "ends with one\n\n");
  // Here the line end counts towards the limit: 510 characters and the LF make 511.
  EXPECT_EQ(debug_texts[2], std::string(510, 'y') + "\n");
  EXPECT_FALSE(host->exists("NV_LOG.LOG"));
}

}  // namespace
