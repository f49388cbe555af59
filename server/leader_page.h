// The room's leaderboards on the web, for anyone and without a login:
//
//   /leaders        a page of HTML without script: the top tens of all
//                   time, of this month and of last month, and the boards'
//                   rankings of all time and of this month
//   /leaders.json   the same data for other sites
//
// Both come from the file that the trivia room writes (NV_TRTOP.JSN, see
// modules/trivia/leader_board.h); the page names each board by the name
// in the trusted boards' list beside its tag. Names are taken as code
// page 437, pass the text filter (a control byte becomes a blank) and are
// sent as UTF-8; the page also escapes them for HTML. A missing or broken
// file gives empty lists.
#ifndef NV_SERVER_LEADER_PAGE_H_
#define NV_SERVER_LEADER_PAGE_H_

#include <map>
#include <string>
#include <string_view>

namespace nvhost {

constexpr char kLeaderFileName[] = "NV_TRTOP.JSN";

// The JSON for /leaders.json from the room's file text and the boards'
// names by tag: the file's lists with every name filtered, and "board"
// (the board's name, filtered) beside each tag.
std::string leaders_json(std::string_view file_text, const std::map<std::string, std::string>& board_names);

// The page for /leaders: the same lists as tables, titled with the board's
// name (UTF-8, HTML-escaped here).
std::string leaders_html(std::string_view file_text, const std::map<std::string, std::string>& board_names,
                         const std::string& board_name);

// A text filtered (control bytes to blanks) and turned into UTF-8.
std::string shown_text(std::string_view cp437);
// Text with &, <, >, " and ' escaped for HTML.
std::string html_escape(std::string_view text);

}  // namespace nvhost

#endif  // NV_SERVER_LEADER_PAGE_H_
