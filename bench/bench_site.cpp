// A benchmark site: its database, category list, module and raw baseline.
#include "bench/bench_site.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sqlite3.h>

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
  natural_ = (folder / "NATURAL.DB").string();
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
  exports_.get_next_category =
      host_->symbol<decltype(exports_.get_next_category)>("NV_trvnt_get_next_category");
  if (!exports_.get_question || !exports_.get_random_question || !exports_.active ||
      !exports_.get_next_category || exports_.active() != 1) {
    error_ = "the module did not open " + file_;
    return;
  }

  const std::string dos_file = bench_dos_path(db, "NV_TRQDB.DAT");
  list_ = std::make_unique<NV_TRCat_List>(bench_dos_path(db, "NV_TRCAT.DB").c_str());
  for (int i = 0; i < list_->count(); ++i) {
    const NV_CatEntry* e = list_->entry_by_catno(i);
    names_.push_back(e ? e->name : "");
  }
  store_ = std::make_unique<NV_TRQDB>(list_.get(), dos_file.c_str());
  raw_ = std::make_unique<RawQuestions>(natural_, true, names_);
  if (!store_->is_open() || !raw_->ok()) error_ = "cannot open " + file_ + " beside the module";
}

BenchSite::~BenchSite() {
  copies_.clear();
  raw_.reset();
  store_.reset();
  list_.reset();
  host_.reset();
}

bool BenchSite::touch_module_file() {
  sqlite3* db = nullptr;
  bool ok =
      sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, "PRAGMA synchronous=OFF; UPDATE dfa_meta SET value = value WHERE name = 'format'",
                   nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

namespace {

void remove_db(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix, ec);
}

}  // namespace

WriteCopy& BenchSite::write_copy(const std::string& key, bool durable) {
  std::unique_ptr<WriteCopy>& copy = copies_[key];
  if (!copy) copy = std::make_unique<WriteCopy>(*this, key, durable);
  return *copy;
}

WriteCopy::WriteCopy(BenchSite& site, const std::string& key, bool durable) {
  const fs::path folder = fs::path(site.file()).parent_path();
  char name[16];  // not "W" + std::to_string(...): g++ 12 warns falsely on that at -O2
  std::snprintf(name, sizeof name, "W%05zu", std::hash<std::string>{}(key) % 100000);
  file_ = (folder / (std::string(name) + ".DAT")).string();
  natural_ = (folder / (std::string(name) + "_NATURAL.DB")).string();
  remove_db(file_);
  remove_db(natural_);
  std::error_code ec;
  fs::copy_file(site.file(), file_, ec);
  if (!ec) fs::copy_file(site.natural(), natural_, ec);
  if (ec) return;
  nvrt::dfa_set_durable(durable);
  store_ = std::make_unique<NV_TRQDB>(
      &site.categories(), bench_dos_path(site.db(), (std::string(name) + ".DAT").c_str()).c_str());
  nvrt::dfa_set_durable(true);
  raw_ = std::make_unique<RawQuestions>(natural_, durable, site.names());
}

WriteCopy::~WriteCopy() {
  store_.reset();
  raw_.reset();
  remove_db(file_);
  remove_db(natural_);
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
