// The trusted boards' file: reading, checking and changing it.
#include "server/boards.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "runtime/rt_text.h"
#include "server/board_secret.h"
#include "server/private_file.h"

namespace nvhost {

namespace {

using nlohmann::json;

}  // namespace

// Keeps the list of boards in a JSON file: loads it into Board values, looks a tag up and rewrites
// the file whole on a change. No list is held between calls; find loads the file anew each time.
// add and remove express their change as a function that answers kSave or kRefuse, and edit passes
// it with load and save to edit_locked_list. The networks parsed by load are what an address is
// later tested against.
bool Board::allows(const std::string& address) const {
  for (const AddressNet& net : from)
    if (net.contains(address)) return true;
  return false;
}

bool valid_board_tag(const std::string& tag, std::string* why) {
  bool ok = tag.size() >= 2 && tag.size() <= 8;
  // Explicit ranges keep the locale out of the test; a space, '@' or a byte of a UTF-8 letter
  // fails it.
  for (char c : tag) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  if (!ok) *why = "a board's tag has 2 to 8 letters and digits";
  return ok;
}

BoardStore::BoardStore(std::string dir) : dir_(std::move(dir)), path_(dir_ + "/BOARDS.JSON") {}

// On false, out may still hold the boards read before the bad one, so use it only after true.
bool BoardStore::load(std::vector<Board>* out, std::string* error) const {
  out->clear();
  struct stat st;
  // Only ENOENT means an empty list. Other failures go on to the open below, so that an unreadable
  // file is reported and not taken for one without boards.
  if (::stat(path_.c_str(), &st) != 0 && errno == ENOENT) return true;
  std::ifstream in(path_, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  // The false turns parse exceptions off: malformed text yields a discarded value, which the next
  // test catches.
  json doc = in ? json::parse(text.str(), nullptr, false) : json();
  if (!in || doc.is_discarded() || !doc.is_object() || !doc.contains("boards") || !doc["boards"].is_array()) {
    *error = path_ + " is not a list of boards";
    return false;
  }
  int index = 0;
  for (const json& item : doc["boards"]) {
    std::string where = path_ + ": board " + std::to_string(index++);
    // A missing key, a value that is no string and an item that is no object all come out as empty
    // text, which the check below rejects.
    auto text_of = [&](const char* key) {
      return item.is_object() && item.contains(key) && item[key].is_string() ? item[key].get<std::string>()
                                                                             : std::string();
    };
    Board b;
    b.tag = nvrt::ascii_upper(text_of("tag"));
    b.name = text_of("name");
    b.secret_hash = text_of("secret");
    std::string why;
    if (!valid_board_tag(b.tag, &why) || b.name.empty() || b.secret_hash.empty()) {
      *error = where + " lacks a valid tag, its name or its secret";
      return false;
    }
    bool ok = item.contains("from") && item["from"].is_array() && !item["from"].empty();
    // One bad entry refuses the whole file; the loop runs on, but ok stays false.
    for (const json& f : ok ? item["from"] : json::array()) {
      auto net = f.is_string() ? parse_address_net(f.get<std::string>(), &why) : std::nullopt;
      if (!net) ok = false;
      else b.from.push_back(*net);
    }
    if (!ok) {
      *error = where + " (" + b.tag + "): \"from\" is a list of addresses and networks";
      return false;
    }
    out->push_back(std::move(b));
  }
  return true;
}

bool BoardStore::find(const std::string& tag, Board* out) const {
  std::vector<Board> boards;
  std::string error;
  if (!load(&boards, &error)) return false;
  for (Board& b : boards) {
    // Stored tags were put in upper case by load, so only the argument needs it here.
    if (b.tag == nvrt::ascii_upper(tag)) {
      *out = std::move(b);
      return true;
    }
  }
  return false;
}

bool BoardStore::save(const std::vector<Board>& boards, std::string* error) const {
  json list = json::array();
  for (const Board& b : boards) {
    json from = json::array();
    for (const AddressNet& net : b.from) from.push_back(net.text());
    // Braced pairs that start with a string become a JSON object, not an array.
    list.push_back({{"tag", b.tag}, {"name", b.name}, {"from", from}, {"secret", b.secret_hash}});
  }
  return write_private_file(path_, json{{"boards", list}}.dump(2) + "\n", error);
}

bool BoardStore::add(const std::string& tag, const std::string& name, const std::vector<std::string>& from,
                     std::string* secret, std::string* error) {
  Board b;
  b.tag = nvrt::ascii_upper(tag);
  b.name = name;
  if (!valid_board_tag(b.tag, error)) return false;
  if (name.empty()) {
    *error = "the board's name is empty";
    return false;
  }
  if (from.empty()) {
    *error = "the board needs at least one address or network (--from)";
    return false;
  }
  for (const std::string& f : from) {
    auto net = parse_address_net(f, error);
    if (!net) return false;
    b.from.push_back(*net);
  }
  // All checks of the arguments and the new secret come before edit, which leaves only the
  // duplicate test and the insertion to the change function.
  std::string fresh = make_board_secret();
  if (fresh.empty()) {
    *error = "the kernel gave no random bytes for the secret";
    return false;
  }
  b.secret_hash = hash_board_secret(fresh);
  bool ok = edit(
      [&](std::vector<Board>* boards, std::string* why) {
        for (const Board& other : *boards) {
          if (other.tag == b.tag) {
            *why = "the board \"" + b.tag + "\" exists";
            return ListEdit::kRefuse;
          }
        }
        // b is emptied by this move, so nothing after edit may read it.
        boards->push_back(std::move(b));
        return ListEdit::kSave;
      },
      error);
  // The plain secret is handed out only once the list is saved; the file has just its hash, from
  // which it cannot be had again.
  if (ok) *secret = fresh;
  return ok;
}

bool BoardStore::remove(const std::string& tag, std::string* error) {
  const std::string wanted = nvrt::ascii_upper(tag);
  return edit(
      [&](std::vector<Board>* boards, std::string* why) {
        for (size_t i = 0; i < boards->size(); ++i) {
          if ((*boards)[i].tag == wanted) {
            // Stops at the first match. load does not reject duplicates, so a file with the same
            // tag twice keeps the second entry.
            boards->erase(boards->begin() + static_cast<long>(i));
            return ListEdit::kSave;
          }
        }
        *why = "there is no board \"" + wanted + "\"";
        return ListEdit::kRefuse;
      },
      error);
}

bool BoardStore::edit(const std::function<ListEdit(std::vector<Board>*, std::string*)>& change,
                      std::string* error) {
  return edit_locked_list<Board>(
      dir_ + "/BOARDS.LCK", "the list of boards in " + dir_,
      [&](std::vector<Board>* boards, std::string* why) { return load(boards, why); }, change,
      [&](const std::vector<Board>& boards, std::string* why) { return save(boards, why); }, error);
}

}  // namespace nvhost
