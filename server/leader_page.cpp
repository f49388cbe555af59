// The leaderboards' page and JSON, made from the room's file.
#include "server/leader_page.h"

#include <nlohmann/json.hpp>

#include "runtime/cp437.h"

namespace nvhost {

namespace {

using nlohmann::json;

// Makes the leaderboards' JSON and web page from the text of the room's file. Both go through
// clean(), which rebuilds the data from nothing, so only known keys with checked types and
// converted text get out. leaders_json dumps that result; leaders_html hands its lists to table(),
// which does the HTML escaping. Unusable input gives empty lists instead of an error.
const char* const kPlayerLists[] = {"all_time", "this_month", "last_month_top"};
const char* const kBoardLists[] = {"boards_all_time", "boards_this_month"};

// The checks run in this order because [] on a const json needs an object that has the key. A
// missing key or another type gives an empty text.
std::string text_of(const json& item, const char* key) {
  return item.is_object() && item.contains(key) && item[key].is_string() ? item[key].get<std::string>() : "";
}

// Only JSON integers count: 2.5 and "7" both give 0.
int64_t number_of(const json& item, const char* key) {
  return item.is_object() && item.contains(key) && item[key].is_number_integer() ? item[key].get<int64_t>()
                                                                                 : 0;
}

// The file's lists, checked and filtered; each list holds at most ten.
json clean(std::string_view file_text, const std::map<std::string, std::string>& board_names) {
  // The false turns exceptions off: bad or empty text comes back as a discarded value, which the
  // next line replaces with an empty object.
  json in = json::parse(file_text, nullptr, false);
  if (in.is_discarded() || !in.is_object()) in = json::object();
  json out = {{"month", shown_text(text_of(in, "month"))},
              {"last_month", shown_text(text_of(in, "last_month"))}};
  auto lists = [&](const char* const* keys, size_t n, bool boards) {
    for (size_t k = 0; k < n; ++k) {
      json list = json::array();
      // The conditional yields a temporary copy, which the const reference keeps alive for the
      // loop.
      const json& src = in.contains(keys[k]) && in[keys[k]].is_array() ? in[keys[k]] : json::array();
      for (const json& item : src) {
        // Counts rows kept, not items seen: of twelve items whose second is no object, items 1 and
        // 3 to 11 are shown.
        if (list.size() == 10) break;
        if (!item.is_object()) continue;
        json row = {{"points", number_of(item, "points")}, {"right", number_of(item, "right")}};
        if (boards) {
          std::string tag = text_of(item, "tag");
          auto named = board_names.find(tag);
          row["tag"] = shown_text(tag);
          // A tag without an entry in board_names stands in as the board's name, so the row is
          // still shown.
          row["board"] = shown_text(named == board_names.end() ? tag : named->second);
        } else {
          row["name"] = shown_text(text_of(item, "name"));
        }
        list.push_back(std::move(row));
      }
      out[keys[k]] = std::move(list);
    }
  };
  // The counts must match the arrays' lengths, since a pointer does not carry its length. A new
  // list also needs a table() call in leaders_html to appear on the page.
  lists(kPlayerLists, 3, false);
  lists(kBoardLists, 2, true);
  return out;
}

// boards must be the flag the list was built with in clean(), because it decides which of "board",
// "tag" and "name" a row has. Ranks are positions in the file's order; nothing is sorted here, and
// equal points get different ranks.
std::string table(const std::string& title, const json& list, bool boards) {
  std::string out = "<section><h2>" + html_escape(title) + "</h2>\n";
  if (list.empty()) return out + "<p>Nobody has scored yet.</p></section>\n";
  out += boards ? "<table><tr><th>#</th><th>Board</th><th>Tag</th><th>Points</th><th>Right</th></tr>\n"
                : "<table><tr><th>#</th><th>Name</th><th>Points</th><th>Right</th></tr>\n";
  int rank = 1;
  for (const json& row : list) {
    out += "<tr><td>" + std::to_string(rank++) + "</td><td>";
    out += boards ? html_escape(row["board"].get<std::string>()) + "</td><td>" +
                        html_escape(row["tag"].get<std::string>())
                  : html_escape(row["name"].get<std::string>());
    out += "</td><td>" + std::to_string(row["points"].get<int64_t>()) + "</td><td>" +
           std::to_string(row["right"].get<int64_t>()) + "</td></tr>\n";
  }
  return out + "</table></section>\n";
}

}  // namespace

// Control bytes, line ends and tabs among them, become one space each before the conversion.
std::string shown_text(std::string_view cp437) {
  std::string filtered(cp437);
  for (char& c : filtered) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) c = ' ';
  }
  return nvrt::cp437_to_utf8(filtered);
}

// A single pass over the input, so the "&" of an entity just written is not escaped again. Both
// quote marks are covered, so the result also fits inside a quoted attribute.
std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string leaders_json(std::string_view file_text, const std::map<std::string, std::string>& board_names) {
  return clean(file_text, board_names).dump(1) + "\n";
}

std::string leaders_html(std::string_view file_text, const std::map<std::string, std::string>& board_names,
                         const std::string& board_name) {
  json d = clean(file_text, board_names);
  // The months stay unescaped because table() escapes its whole title; escaping them here too
  // would show "&" as "&amp;". The board's name goes straight into the markup, so it is escaped
  // here.
  std::string month = d["month"].get<std::string>();
  std::string last = d["last_month"].get<std::string>();
  std::string name = html_escape(board_name);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      name +
      ": trivia "
      "leaderboards</title>\n<style>body{font-family:sans-serif;margin:2em;background:#111;color:#eee}"
      "table{border-collapse:collapse;margin-bottom:1em}th,td{padding:.2em .8em;border-bottom:1px solid #444;"
      "text-align:left}h2{color:#6cf}section{display:inline-block;vertical-align:top;margin-right:2em}a{"
      "color:#6cf}</style>\n"
      "</head><body>\n<h1>" +
      name + ": the trivia room's leaderboards</h1>\n";
  // clean() sets all five lists even when the file lacks them, so each lookup finds an array and
  // an empty one shows its "Nobody has scored yet." line.
  out += table("Top ten of all time", d["all_time"], false);
  out += table("Top ten of " + month, d["this_month"], false);
  out += table("Winners of " + last, d["last_month_top"], false);
  out += table("Boards of all time", d["boards_all_time"], true);
  out += table("Boards of " + month, d["boards_this_month"], true);
  out += "<p><a href=\"/leaders.json\">The same as JSON</a></p>\n</body></html>\n";
  return out;
}

}  // namespace nvhost
