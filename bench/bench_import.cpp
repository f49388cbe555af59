// Bulk import: questions per second from a CSV source into a fresh
// question data file, all in one transaction, as "nvqdb import" does it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/prepare.h"
#include "formats/qdb_append.h"
#include "formats/source.h"
#include "runtime/dfa_control.h"
#include "triviant/store/nv_qdbfile.h"

namespace {

// A CSV of n questions in 50 categories, texts of everyday length.
std::string make_csv(int n) {
  std::string csv = "category,question,answer,points\r\n";
  for (int i = 0; i < n; ++i)
    csv += "Category " + std::to_string(i % 50) + ",\"Question number " + std::to_string(i) +
           ": which of these answers, if any, is the right one for a question like this?\",Answer " +
           std::to_string(i) + "," + std::to_string(1 + i % 5) + "\r\n";
  return csv;
}

class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/nv_bench_import.XXXXXX";
    dir_ = mkdtemp(tmpl) ? tmpl : "/tmp";
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A fresh question data file; the previous one is removed.
  std::string fresh() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    std::filesystem::create_directories(dir_, ec);
    std::string path = dir_ + "/BENCH.QDB";
    create_question_file(path.c_str(), "Bench", "BENCH", "", "", "", "");
    return path;
  }

 private:
  std::string dir_;
};

// The whole import: read the CSV, check and convert every text, append.
void run_import(benchmark::State& state, bool durable) {
  nvrt::dfa_set_durable(durable);
  const int n = static_cast<int>(state.range(0));
  const std::string csv = make_csv(n);
  Scratch scratch;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = scratch.fresh();
    state.ResumeTiming();
    nvqdb::Source source;
    std::vector<std::string> errors;
    std::vector<nvqdb::StoredQuestion> questions;
    nvqdb::Diagnostics diagnostics;
    std::string why;
    NV_CrQDB db(path.c_str());
    if (!nvqdb::read_csv_source(csv, &source, &errors) ||
        !nvqdb::prepare_questions(source, {}, false, &questions, &diagnostics) ||
        !nvqdb::append_questions(&db, questions, &why) || db.num_questions() != static_cast<uint32_t>(n)) {
      state.SkipWithError("the import failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetLabel(durable ? "durable (synchronous FULL, as in service)" : "not waiting for the disk");
  nvrt::dfa_set_durable(true);
}

void BM_ImportCsvDurable(benchmark::State& state) { run_import(state, true); }
void BM_ImportCsvNoSync(benchmark::State& state) { run_import(state, false); }

BENCHMARK(BM_ImportCsvDurable)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportCsvNoSync)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
