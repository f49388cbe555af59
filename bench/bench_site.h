// A benchmark site: one generated database with everything that works on it.
//
// The site starts a scripted host whose question directory (option 6) is the
// database's folder on drive E: and lets the module make its delayed open,
// so that the exports work on the file as in service. Beside the module it
// opens the same file through the store directly (for the operations the
// module does not export: the page walk, adds and deletes) and through the
// baseline's own connections. Each kind of writer exists twice: writing
// durably, as the host does in service, and without waiting for the disk.
//
// The runtime is one per process, so one site is open at a time: asking for
// another closes the current one.
#ifndef NV_BENCH_BENCH_SITE_H_
#define NV_BENCH_BENCH_SITE_H_

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_raw.h"
#include "include/nv_trvnt.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"
#include "tests/harness/scripted_host.h"

struct BenchExports {
  nv_trvnt_question (*get_question)(int32_t);
  nv_trvnt_question (*get_random_question)(const char*);
  short (*active)(void);
};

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
  // The store on the same file: durable or not.
  NV_TRQDB& store(bool durable) { return durable ? *store_durable_ : *store_fast_; }
  NV_TRCat_List& categories() { return *list_; }
  RawQuestions& raw(bool durable) { return durable ? *raw_durable_ : *raw_fast_; }
  // Stored category names by number (blanks as byte 255).
  const std::vector<std::string>& names() const { return names_; }
  // The host path of the data file.
  const std::string& file() const { return file_; }

 private:
  BenchDb db_;
  std::string error_;
  std::string file_;
  std::vector<std::string> names_;
  std::unique_ptr<ScriptedHost> host_;
  BenchExports exports_{};
  std::unique_ptr<NV_TRCat_List> list_;
  std::unique_ptr<NV_TRQDB> store_durable_, store_fast_;
  std::unique_ptr<RawQuestions> raw_durable_, raw_fast_;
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

// Registers every benchmark (bench_ops.cpp).
void register_benchmarks();

#endif  // NV_BENCH_BENCH_SITE_H_
