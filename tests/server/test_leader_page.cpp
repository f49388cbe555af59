// The leaderboards' page and JSON: the room's lists, names filtered and
// escaped, boards named.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/leader_page.h"

namespace {

const char kFile[] = R"({"month": "2027-01", "last_month": "2026-12",
 "all_time": [{"name": "Ann<script>alert(1)</script>", "points": 40, "right": 3},
              {"name": "Bo\u0007b@ALPHA", "points": 7, "right": 1}],
 "this_month": [{"name": "Ann & Co", "points": 9, "right": 1}],
 "last_month_top": [],
 "boards_all_time": [{"tag": "ALPHA", "points": 7, "right": 1}, {"tag": "GONE", "points": 1, "right": 1}],
 "boards_this_month": []})";

// GONE has no entry here, so its lookup misses and the tag must stand in.
const std::map<std::string, std::string> kBoards = {{"ALPHA", "Alpha \"BBS\""}};

TEST(LeaderPage, EscapesNamesAndShowsEveryList) {
  std::string html = nvhost::leaders_html(kFile, kBoards, "Norvane <BBS>");
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("Ann&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("Ann &amp; Co"), std::string::npos);
  EXPECT_NE(html.find("Bo b@ALPHA"), std::string::npos);  // the bell became a blank
  EXPECT_NE(html.find("Alpha &quot;BBS&quot;"), std::string::npos);
  EXPECT_NE(html.find("Norvane &lt;BBS&gt;"), std::string::npos);
  // The titles must appear even over last_month_top and boards_this_month, which are empty in
  // kFile.
  for (const char* title : {"Top ten of all time", "Top ten of 2027-01", "Winners of 2026-12",
                            "Boards of all time", "Boards of 2027-01"})
    EXPECT_NE(html.find(title), std::string::npos) << title;
}

TEST(LeaderPage, JsonNamesBoardsAndFiltersNames) {
  nlohmann::json j = nlohmann::json::parse(nvhost::leaders_json(kFile, kBoards));
  EXPECT_EQ(j["all_time"][1]["name"], "Bo b@ALPHA");
  EXPECT_EQ(j["all_time"][0]["points"], 40);
  EXPECT_EQ(j["boards_all_time"][0]["board"], "Alpha \"BBS\"");
  EXPECT_EQ(j["boards_all_time"][1]["board"], "GONE");  // a board no longer listed: its tag
  EXPECT_EQ(j["last_month"], "2026-12");
}

TEST(LeaderPage, ABrokenOrMissingFileGivesEmptyLists) {
  // No JSON at all, an array instead of an object, and members of the wrong type.
  for (const char* text : {"", "[1,2]", "{\"all_time\": 5, \"this_month\": [7, {\"name\": 3}]}"}) {
    nlohmann::json j = nlohmann::json::parse(nvhost::leaders_json(text, kBoards));
    EXPECT_TRUE(j["all_time"].empty()) << text;
    // Of 7 and {"name": 3} only the second is an object, so at most one row may remain.
    EXPECT_LE(j["this_month"].size(), 1u) << text;
    std::string html = nvhost::leaders_html(text, kBoards, "X");
    EXPECT_NE(html.find("Nobody has scored yet."), std::string::npos);
  }
}

TEST(LeaderPage, NamesInCodePage437BecomeUtf8) {
  EXPECT_EQ(nvhost::shown_text("Jos\x82"), "Jos\xc3\xa9");
  // Only the escape byte becomes a blank; the printable rest, [31m, stays.
  EXPECT_EQ(nvhost::shown_text("a\x1b[31mb"), "a [31mb");
}

}  // namespace
