// The journal of import-main: its lines, written whole, read back.
#include "tools/import_journal.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "formats/new_file.h"

namespace nvqdb {

namespace {

constexpr const char* kMagic = "; nvqdb import-main journal";

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool unhex(const std::string& text, std::string* out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const std::string pair = text.substr(i, 2);
    char* end = nullptr;
    const long v = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0') return false;
    out->push_back(static_cast<char>(v));
  }
  return true;
}

}  // namespace

uint64_t fingerprint(std::string_view bytes, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : bytes) {
    // The byte is unsigned, so values above 127 are not sign-extended into the upper bits of the
    // hash.
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t question_fingerprint(int32_t catno, int32_t points, std::string_view answer, std::string_view text) {
  // The slashes keep the numbers apart: 1 and 23 give "1/23/", 12 and 3 give "12/3/".
  const std::string numbers = std::to_string(catno) + "/" + std::to_string(points) + "/";
  uint64_t h = fingerprint(numbers);
  h = fingerprint(answer, h);
  // A zero byte parts answer from text, so "ab" with "c" differs from "a" with "bc". The length 1
  // is needed, since a view made from the bare literal would be empty.
  h = fingerprint(std::string_view("\0", 1), h);
  return fingerprint(text, h);
}

bool write_journal(const std::string& path, const ImportJournal& j, std::string* why) {
  NewFile made(path, true);
  {
    std::ofstream out(made.temp_path(), std::ios::binary | std::ios::trunc);
    out << kMagic << "\n"
        << "last_qnum " << j.last_qnum << "\n"
        << "last_question " << j.last_question << "\n"
        << "categories_before " << j.categories_before << "\n"
        << "categories_after " << j.categories_after << "\n"
        << "source " << j.source << "\n"
        << "count " << j.count << "\n";
    // A name is written in hex ("-" when empty): it may hold any byte.
    for (const auto& [catno, name] : j.categories)
      out << "category " << catno << " " << (name.empty() ? "-" : hex(name)) << "\n";
    for (int32_t catno : j.added) out << "added " << catno << "\n";
    out << "end 1\n";
    out.close();
    if (!out) {
      *why = "cannot be written";
      return false;
    }
  }
  return made.commit(why);
}

bool read_journal(const std::string& path, ImportJournal* j) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kMagic) return false;
  std::map<std::string, unsigned long long> values;
  *j = ImportJournal();
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    if (!(fields >> name)) continue;
    if (name == "category") {
      long long catno = 0;
      std::string text, bytes;
      if (!(fields >> catno >> text) || (text != "-" && !unhex(text, &bytes))) return false;
      j->categories.emplace_back(static_cast<int32_t>(catno), bytes);
    } else if (name == "added") {
      long long catno = 0;
      if (!(fields >> catno)) return false;
      j->added.push_back(static_cast<int32_t>(catno));
    } else {
      unsigned long long value = 0;
      if (fields >> value) values[name] = value;
    }
  }
  if (!values.count("end")) return false;
  j->last_qnum = static_cast<uint32_t>(values["last_qnum"]);
  j->last_question = values["last_question"];
  j->categories_before = values["categories_before"];
  j->categories_after = values["categories_after"];
  j->source = values["source"];
  j->count = static_cast<uint32_t>(values["count"]);
  return true;
}

}  // namespace nvqdb
