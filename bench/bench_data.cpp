// Generating the benchmarks' question databases.
#include "bench/bench_data.h"

#include <filesystem>

#include "bench/bench_raw.h"
#include "runtime/dfa_control.h"
#include "tests/harness/scripted_host.h"
#include "triviant/store/nv_qdbfile.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace fs = std::filesystem;

namespace {

// splitmix64: a fixed sequence per question number.
uint64_t mix(uint64_t x) {
  // Unsigned overflow simply wraps here, and each step can be undone, so two different inputs
  // never give the same output.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// word() indexes this table with r % 16, so the number of entries and that constant must change
// together.
const char* const kSyllables[] = {"ka",  "lo",  "mi",  "ne",  "ru",  "sa",  "to",  "vi",
                                  "ber", "dan", "gor", "hil", "mar", "tin", "wes", "zor"};

// A made-up word of two to four syllables.
std::string word(uint64_t r) {
  std::string w;
  // The length is 2 to 4 syllables. Each round drops the low four bits before it picks: r = 33
  // gives n = 2, then index 2 and index 0, "mika".
  int n = 2 + static_cast<int>(r % 3);
  for (int i = 0; i < n; ++i) {
    r /= 16;
    w += kSyllables[r % 16];
  }
  return w;
}

}  // namespace

const std::vector<BenchDb>& bench_dbs() {
  static const std::vector<BenchDb> dbs = {
      {"Q10K", 10000, 50},
      {"Q1M", 1000000, 50},
      {"Q1M250", 1000000, 250},
  };
  return dbs;
}

const std::vector<BenchDb>& large_bench_dbs() {
  static const std::vector<BenchDb> dbs = {
      {"Q10M", 10000000, 50},
  };
  return dbs;
}

const BenchDb* find_bench_db(const std::string& name) {
  // Both lists are function-local statics that are never changed, so the returned pointer stays
  // valid for later use. The match is exact, case included.
  for (const auto* list : {&bench_dbs(), &large_bench_dbs()})
    for (const BenchDb& db : *list)
      if (name == db.name) return &db;
  return nullptr;
}

std::string bench_category(int i) {
  if (i == 0) return "GENERAL";
  char name[24];
  std::snprintf(name, sizeof name, "TOPIC %03d", i + 1);
  return name;
}

std::string bench_text(uint32_t q) {
  uint64_t r = mix(q);
  std::string t = "Question " + std::to_string(q) + ": which";
  // Between 4 and 15 words, each from its own mix of r + i, so the text depends on q alone and can
  // be computed again at any time.
  int words = 4 + static_cast<int>(r % 12);
  for (int i = 0; i < words; ++i) {
    t += ' ';
    t += word(mix(r + static_cast<uint64_t>(i)));
  }
  t += '?';
  return t;
}

std::string bench_answer(uint32_t q) {
  // About 50,000 different answers, so that a large file repeats them.
  uint64_t r = mix(~uint64_t{q}) % 50000;
  // Both words follow from r alone, so questions that share r share the whole answer.
  return word(mix(r)) + " " + word(mix(r + 1));
}

std::string bench_dos_path(const BenchDb& db, const char* file) {
  return std::string(1, kDataDrive) + ":\\" + db.name + "\\" + file;
}

bool make_bench_db(const std::string& root, const BenchDb& db, std::string* error) {
  std::error_code ec;
  fs::path dir = fs::path(root) / db.name;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) {
    *error = "cannot make " + dir.string() + ": " + ec.message();
    return false;
  }
  HostOptions options;
  options.load_module = false;
  options.drives[kDataDrive] = fs::absolute(root).string();
  ScriptedHost host(options);
  if (!host.start()) {
    *error = host.error();
    return false;
  }
  // One transaction: the disk is not waited for.
  nvrt::dfa_set_durable(false);
  const std::string file = bench_dos_path(db, "NV_TRQDB.DAT");
  if (!create_question_file(file.c_str(), "Benchmark questions", "", "", "", "", "")) {
    *error = "cannot create " + file + ": " + nvrt::dfa_last_error();
    return false;
  }
  const std::string catfile = bench_dos_path(db, "NV_TRCAT.DB");
  NV_TRCat_List list(catfile.c_str());  // holds GENERAL
  // Starts at 1 because index 0 is already in the list; the order matches the indexes of names
  // below.
  for (int i = 1; i < db.categories; ++i) list.add_category(bench_category(i).c_str(), 1);
  std::vector<std::string> names;
  for (int i = 0; i < db.categories; ++i) names.push_back(bench_category(i));

  NV_TRQDB qdb(&list, file.c_str());
  NaturalWriter natural((dir / "NATURAL.DB").string());
  bool ok = qdb.begin() != 0 && natural.ok();
  const uint32_t cats = static_cast<uint32_t>(names.size());
  for (uint32_t q = 1; ok && q <= db.questions; ++q) {
    // Round robin: with 50 categories, question 51 gets index 0 and is number 2 within it, the (q
    // - 1) / cats + 1 passed to the natural file.
    const std::string& cat = names[(q - 1) % cats];
    const std::string text = bench_text(q), answer = bench_answer(q);
    const int32_t points = static_cast<int32_t>(q % 10 + 1);
    // The store assigns the number itself; it must equal q, or the two files would no longer hold
    // the same question under one number.
    ok = qdb.add_question(cat.c_str(), text.c_str(), answer.c_str(), points) == q;
    std::string scrambled = text;
    // Scrambles a copy in place: add_question takes the plain text, while the natural file is
    // handed the scrambled one.
    NV_CrQDB::scramble(scrambled.data());
    ok = ok && natural.add(q, static_cast<int32_t>((q - 1) % cats), (q - 1) / cats + 1, answer.c_str(),
                           points, scrambled.c_str());
  }
  // After a failed add, neither the commit nor finish() runs.
  ok = ok && qdb.commit() != 0 && natural.finish();
  nvrt::dfa_set_durable(true);
  if (!ok) *error = "cannot fill " + file + ": " + nvrt::dfa_last_error();
  return ok;
}
