#include "bench/bench_site.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/dfa_control.h"

namespace fs = std::filesystem;

namespace {

std::string root_dir;
std::unique_ptr<BenchSite> current;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

void set_bench_root(const std::string& root) { root_dir = fs::absolute(root).string(); }
const std::string& bench_root() { return root_dir; }

std::string message_file_with_directory(const std::string& dir) {
  std::string text = slurp(NV_SOURCE_DIR "/data/NV_TRVNT.MCV");
  const std::string option = "option 6 text =";
  size_t at = text.find(option);
  if (at != std::string::npos) text.insert(at + option.size(), " " + dir);
  return text;
}

BenchSite::BenchSite(const BenchDb& db) : db_(db) {
  const fs::path folder = fs::path(root_dir) / db.name;
  file_ = (folder / "NV_TRQDB.DAT").string();
  const std::string catfile = (folder / "NV_TRCAT.DB").string();
  if (!fs::exists(file_) || !fs::exists(catfile)) {
    error_ = "no database " + file_ + " (nv_bench make)";
    return;
  }
  HostOptions options;
  options.drives[kDataDrive] = root_dir;
  options.message_file = message_file_with_directory(std::string(1, kDataDrive) + ":\\" + db.name);
  host_ = std::make_unique<ScriptedHost>(options);
  // The module's category list lives in the host directory.
  host_->write_file("NV_TRCAT.DB", slurp(catfile));
  nvrt::dfa_set_durable(true);
  if (!host_->start()) {
    error_ = host_->error();
    return;
  }
  host_->advance(1);  // the delayed open
  exports_.get_question = host_->symbol<decltype(exports_.get_question)>("NV_trvnt_get_question");
  exports_.get_random_question =
      host_->symbol<decltype(exports_.get_random_question)>("NV_trvnt_get_random_question");
  exports_.active = host_->symbol<decltype(exports_.active)>("NV_trvnt_active");
  if (!exports_.get_question || !exports_.get_random_question || !exports_.active ||
      exports_.active() != 1) {
    error_ = "the module did not open " + file_;
    return;
  }

  const std::string dos_file = bench_dos_path(db, "NV_TRQDB.DAT");
  list_ = std::make_unique<NV_TRCat_List>(bench_dos_path(db, "NV_TRCAT.DB").c_str());
  for (int i = 0; i < list_->count(); ++i) {
    const NV_CatEntry* e = list_->entry_by_catno(i);
    names_.push_back(e ? e->name : "");
  }
  store_durable_ = std::make_unique<NV_TRQDB>(list_.get(), dos_file.c_str());
  nvrt::dfa_set_durable(false);
  store_fast_ = std::make_unique<NV_TRQDB>(list_.get(), dos_file.c_str());
  nvrt::dfa_set_durable(true);
  raw_durable_ = std::make_unique<RawQuestions>(file_, true, names_);
  raw_fast_ = std::make_unique<RawQuestions>(file_, false, names_);
  if (!store_durable_->is_open() || !store_fast_->is_open() || !raw_durable_->ok() ||
      !raw_fast_->ok())
    error_ = "cannot open " + file_ + " beside the module";
}

BenchSite::~BenchSite() {
  raw_fast_.reset();
  raw_durable_.reset();
  store_fast_.reset();
  store_durable_.reset();
  list_.reset();
  host_.reset();
}

BenchSite* site(const char* name, std::string* error) {
  if (current && current->db().name == std::string(name)) return current.get();
  current.reset();
  const BenchDb* db = find_bench_db(name);
  if (!db) {
    *error = std::string("no database named ") + name;
    return nullptr;
  }
  current = std::make_unique<BenchSite>(*db);
  if (!current->ok()) {
    *error = current->error();
    current.reset();
    return nullptr;
  }
  return current.get();
}

void close_site() { current.reset(); }
