// The leaderboards' file: the score book's top tens as JSON.
#include "modules/trivia/leader_board.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/files.h"

namespace trivia {

namespace {

using nlohmann::json;

json list(const std::vector<Ranked>& ranked, const char* key) {
  // Starting from an array makes an empty ranking come out as [] and not as null.
  json out = json::array();
  for (const Ranked& r : ranked) out.push_back({{key, r.name}, {"points", r.points}, {"right", r.right}});
  return out;
}

}  // namespace

std::string month_before(const std::string& month) {
  int year = 0, m = 0;
  // The limits keep the year within four digits; text that fails them comes back unchanged.
  if (std::sscanf(month.c_str(), "%d-%d", &year, &m) != 2 || year < 1 || year > 9999 || m < 1 || m > 12)
    return month;
  // January wraps: "2027-01" leaves month 0, which becomes 12 of the year before, "2026-12".
  if (--m == 0) {
    m = 12;
    --year;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", year, m);
  return text;
}

std::string leaderboard_json(ScoreBook* book, const std::string& month) {
  std::string last = month_before(month);
  json doc = {
      {"month", month},
      {"last_month", last},
      {"all_time", list(book->top_ten(""), "name")},
      {"this_month", list(book->top_ten(month), "name")},
      {"last_month_top", list(book->top_ten(last), "name")},
      {"boards_all_time", list(book->top_boards(""), "tag")},
      {"boards_this_month", list(book->top_boards(month), "tag")},
  };
  // Bytes in a name that are not valid UTF-8 come out as U+FFFD; the default handler would throw
  // on them.
  return doc.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

bool write_leaderboard(ScoreBook* book, const std::string& month, const std::string& path) {
  std::string text = leaderboard_json(book, month);
  std::string tmp = path + ".TMP";
  FILE* f = nv_fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that it runs even after a short write; it can also report a failed
  // flush.
  ok = std::fclose(f) == 0 && ok;
  // Only a completely written file replaces the old one.
  if (ok && nv_rename(tmp.c_str(), path.c_str()) == 0) return true;
  nv_unlink(tmp.c_str());
  return false;
}

}  // namespace trivia
