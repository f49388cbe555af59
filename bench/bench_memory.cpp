// Measuring the resident memory of a process that opens one database.
#include "bench/bench_memory.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_data.h"
#include "bench/bench_raw.h"
#include "bench/bench_site.h"
#include "tests/harness/scripted_host.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDraws = 100000;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The draws of the measurement: random categories, every fifth "GENERAL";
// false when too many found nothing.
template <class Draw>
bool serve(const BenchDb& db, Draw draw) {
  // The fixed seed gives both sides the same sequence of categories. The low bits of such a
  // generator repeat after short periods, so the values taken from s are shifted down first.
  uint32_t s = 12345;
  int empty = 0;
  for (int i = 0; i < kDraws; ++i) {
    s = s * 1103515245u + 12345u;
    const std::string name =
        i % 5 == 0 ? "GENERAL" : bench_category(static_cast<int>((s >> 8) % db.categories));
    empty += !draw(name.c_str(), s >> 4, s >> 12);
  }
  // Fewer than 1,000 empty draws of the 100,000 pass; exactly 1,000 fail.
  return empty * 100 < kDraws;
}

}  // namespace

long resident_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The number follows the six characters of the label; strtol skips the blanks before it and
  // stops at the unit.
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

int memory_probe(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[4], "module") != 0 && std::strcmp(argv[4], "raw") != 0)) {
    std::fprintf(stderr, "usage: nv_bench memory ROOT NAME module|raw\n");
    return 2;
  }
  set_bench_root(argv[2]);
  const BenchDb* db = find_bench_db(argv[3]);
  if (!db) {
    std::fprintf(stderr, "nv_bench memory: no database named %s\n", argv[3]);
    return 2;
  }
  const bool module = std::strcmp(argv[4], "module") == 0;
  const fs::path folder = fs::path(bench_root()) / db->name;
  long before = 0, after = 0;
  bool ok = false;
  if (module) {
    HostOptions options;
    options.drives[kDataDrive] = bench_root();
    options.message_file = message_file_with_directory(std::string(1, kDataDrive) + ":\\" + db->name);
    ScriptedHost host(options);
    // The category list is read and written before the first measurement, so this work is not
    // counted as growth caused by the module.
    host.write_file("NV_TRCAT.DB", slurp((folder / "NV_TRCAT.DB").string()));
    before = resident_kib();
    ok = host.start();
    host.advance(1);
    auto random = host.symbol<nv_trvnt_question (*)(const char*)>("NV_trvnt_get_random_question");
    ok = ok && random &&
         serve(*db, [&](const char* name, uint32_t, uint32_t) { return random(name).qnum != 0; });
    after = resident_kib();
  } else {
    std::vector<std::string> names;
    // RawQuestions compares names in their stored form, with byte 255 for each blank. Left with
    // blanks, every "TOPIC" name would miss and its draws would come back empty.
    for (int i = 0; i < db->categories; ++i) {
      std::string n = bench_category(i);
      for (char& c : n)
        if (c == ' ') c = static_cast<char>(255);
      names.push_back(n);
    }
    before = resident_kib();
    RawQuestions raw((folder / "NATURAL.DB").string(), true, names);
    nv_trvnt_question out;
    ok = raw.ok() && serve(*db, [&](const char* name, uint32_t d1, uint32_t d2) {
           return std::strcmp(name, "GENERAL") == 0 ? raw.random_general(d1, d2, &out)
                                                    : raw.random_in_category(name, d1, &out);
         });
    // Read while the connection is still open, so that its page cache and prepared statements are
    // part of the result.
    after = resident_kib();
  }
  // Zero from resident_kib means that no figure was found, so a difference made from it would be
  // meaningless.
  if (!ok || before == 0 || after == 0) {
    std::fprintf(stderr, "nv_bench memory %s %s: the reads failed\n", db->name, argv[4]);
    return 1;
  }
  std::printf("{\"db\": \"%s\", \"side\": \"%s\", \"kib\": %ld}\n", db->name, module ? "module" : "baseline",
              after - before);
  return 0;
}
