// A benchmark site: one generated database with everything that works on it.
//
// The site starts a scripted host whose question directory (option 6) is the
// database's folder on drive E: and lets the module make its delayed open,
// so that the exports work on the file as in service. Beside the module it
// opens the same file through the store directly (for the operations the
// module does not export: the page walk) and the floor's natural file
// (bench/bench_raw.h). Writing benchmarks work on copies of both files
// (WriteCopy), so that every read sees the database as generated.
//
// The runtime is one per process, so one site is open at a time: asking for
// another closes the current one.
#ifndef NV_BENCH_BENCH_SITE_H_
#define NV_BENCH_BENCH_SITE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_raw.h"
#include "include/nv_trvnt.h"
#include "tests/harness/scripted_host.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

struct BenchExports {
  nv_trvnt_question (*get_question)(int32_t);
  nv_trvnt_question (*get_random_question)(const char*);
  short (*active)(void);
  char* (*get_next_category)(const char*);
};

class WriteCopy;

class BenchSite {
 public:
  // Opens the site of db under the data root; ok() tells.
  explicit BenchSite(const BenchDb& db);
  ~BenchSite();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const BenchDb& db() const { return db_; }

  ScriptedHost& host() { return *host_; }
  const BenchExports& exports() const { return exports_; }
  // The store on the same file.
  NV_TRQDB& store() { return *store_; }
  NV_TRCat_List& categories() { return *list_; }
  // The floor's connection to the natural file.
  RawQuestions& raw() { return *raw_; }
  // A write through a connection of its own that changes nothing, so that
  // the module sees its file's data version move.
  bool touch_module_file();
  // The copies of one writing benchmark (named by key), made at its first
  // use and kept while the site is open.
  WriteCopy& write_copy(const std::string& key, bool durable);
  // Stored category names by number (blanks as byte 255).
  const std::vector<std::string>& names() const { return names_; }
  // The host paths of the data file and the natural file.
  const std::string& file() const { return file_; }
  const std::string& natural() const { return natural_; }

 private:
  BenchDb db_;
  std::string error_;
  std::string file_, natural_;
  std::vector<std::string> names_;
  std::unique_ptr<ScriptedHost> host_;
  BenchExports exports_{};
  std::unique_ptr<NV_TRCat_List> list_;
  std::unique_ptr<NV_TRQDB> store_;
  std::unique_ptr<RawQuestions> raw_;
  std::map<std::string, std::unique_ptr<WriteCopy>> copies_;
};

// Copies of a site's data file and natural file for one writing benchmark,
// with a store and a floor on them, durable or not; removed again at the
// end.
class WriteCopy {
 public:
  WriteCopy(BenchSite& site, const std::string& key, bool durable);
  ~WriteCopy();
  bool ok() const { return store_ && store_->is_open() && raw_ && raw_->ok(); }
  NV_TRQDB& store() { return *store_; }
  RawQuestions& raw() { return *raw_; }

 private:
  std::string file_, natural_;
  std::unique_ptr<NV_TRQDB> store_;
  std::unique_ptr<RawQuestions> raw_;
};

// The data root of the generated databases.
void set_bench_root(const std::string& root);
const std::string& bench_root();

// The site of the named database, opened on first use (closing another).
// Null with the reason in *error when it cannot be opened.
BenchSite* site(const char* name, std::string* error);
void close_site();

// The message file for a host whose question directory is dir (a DOS path).
std::string message_file_with_directory(const std::string& dir);

// Registers every benchmark (bench_ops.cpp); with os_cold only the reads on
// a cold OS cache, which run in a process of their own (what they drop from
// the cache would slow the warm rows interleaved with them), and which are
// left out otherwise.
void register_benchmarks(bool os_cold);

#endif  // NV_BENCH_BENCH_SITE_H_
