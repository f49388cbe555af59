// nvhost init: the files of a new host directory.
#include "server/host_init.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/nvrt.h"
#include "runtime/rt_text.h"
#include "triviant/store/nv_qdbfile.h"
#include "triviant/store/nv_trcat.h"

namespace nvhost {

namespace {

namespace fs = std::filesystem;

// What a host directory holds: any one of them means a host lives there.
const char* const kHostFiles[] = {"NVHOST.MCV",   "NV_TRVNT.MCV",  "NV_TRGAM.MCV", "BBSFSD.MDF",
                                  "NV_TRVNT.MDF", "NV_TRGAM.MDF",  "NV_TRQDB.DAT", "NV_TRCAT.DB",
                                  "NV_TRGAM.DB",  "ACCOUNTS.JSON", "NVHOST.LCK",   "SSH_HOST_ED25519_KEY"};
// The data files copied in.
const char* const kDataFiles[] = {"NVHOST.MCV", "NV_TRVNT.MCV", "NV_TRGAM.MCV", "NV_TRGAM.ALS", "BBSFSD.MDF"};

// The first file of a host found in dir, or an empty text.
std::string host_file_in(const fs::path& dir) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::string name = nvrt::ascii_upper(e.path().filename().string());
    for (const char* f : kHostFiles) {
      if (name == f) return e.path().filename().string();
    }
  }
  return "";
}

bool write_file(const fs::path& path, const std::string& text, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

struct QuietFrontEnd : nvrt::FrontEnd {
  void send(int, std::string_view) override {}
};

// The empty database and the default category list, made by the store as
// the module reads them, on a runtime of their own.
bool make_store_files(const fs::path& dir, std::string* error) {
  QuietFrontEnd front_end;
  nvrt::Settings settings;
  settings.dir = dir.string();
  if (!nvrt::start(settings, &front_end, error)) return false;
  std::string db = (dir / "NV_TRQDB.DAT").string();
  bool ok = create_question_file(db.c_str(), "", "", "", "", "", "") == 1;
  if (!ok) *error = "cannot create " + db;
  if (ok) {
    NV_TRCat_List categories((dir / "NV_TRCAT.DB").string().c_str());
    ok = categories.count() == 1 && fs::exists(dir / "NV_TRCAT.DB");
    if (!ok) *error = "cannot write " + (dir / "NV_TRCAT.DB").string();
  }
  nvrt::shutdown();
  return ok;
}

}  // namespace

InstallPaths installed_paths() {
  InstallPaths paths;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return paths;
  fs::path prefix = exe.parent_path().parent_path();
  // Installed, the modules are in the package's own lib/triviant; in the
  // build tree, in lib.
  paths.lib_dir = fs::is_directory(prefix / "lib" / "triviant", ec) ? (prefix / "lib" / "triviant").string()
                                                                    : (prefix / "lib").string();
  paths.data_dir = (prefix / "share" / "triviant").string();
  return paths;
}

bool init_host_dir(const std::string& dir_text, const InstallPaths& paths, const std::string& board_file,
                   std::vector<std::string>* made, std::string* error) {
  fs::path dir(dir_text);
  const fs::path data(paths.data_dir), lib(paths.lib_dir);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT || mkdir(dir.c_str(), 0750) != 0) {
      *error = "cannot make the host directory " + dir_text + ": " + std::strerror(errno);
      return false;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    *error = dir_text + " is not a directory";
    return false;
  }
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write in " + dir_text + ": " + std::strerror(errno);
    return false;
  }
  std::string found = host_file_in(dir);
  if (!found.empty()) {
    *error = dir_text + " holds a host already (" + found + "); nothing was changed";
    return false;
  }
  for (const char* f : kDataFiles) {
    if (!fs::is_regular_file(data / f)) {
      *error = "the data file " + (data / f).string() + " is missing";
      return false;
    }
  }
  for (const char* f : {"libnv_trvnt.so", "libnv_trgam.so"}) {
    if (!fs::is_regular_file(lib / f)) {
      *error = "the module " + (lib / f).string() + " is missing";
      return false;
    }
  }

  // From here on a failure takes back what was made.
  made->clear();
  auto undo = [&]() {
    for (const std::string& f : *made) fs::remove(dir / f);
    made->clear();
    return false;
  };
  std::error_code ec;
  for (const char* f : kDataFiles) {
    if (f == std::string("NVHOST.MCV") && !board_file.empty()) {
      made->push_back(f);
      if (!write_file(dir / f, board_file, error)) return undo();
      continue;
    }
    if (!fs::copy_file(data / f, dir / f, ec)) {
      *error = "cannot copy " + (data / f).string() + ": " + ec.message();
      return undo();
    }
    made->push_back(f);
  }
  const std::pair<const char*, std::string> descriptors[] = {
      // The question module loads first and tells nvhost of its service
      // (as data/NV_TRVNT.MDF has it; docs/OPERATOR.md).
      {"NV_TRVNT.MDF", "name = Triviant\nlibrary = " + (lib / "libnv_trvnt.so").string() +
                           "\norder = 1\nservice = question\nactive = NV_trvnt_active\nmenu = sysop\n"},
      {"NV_TRGAM.MDF", "name = Trivia Game\nlibrary = " + (lib / "libnv_trgam.so").string() + "\n"}};
  for (const auto& [name, text] : descriptors) {
    made->push_back(name);
    if (!write_file(dir / name, text, error)) return undo();
  }
  made->push_back("NV_TRQDB.DAT");
  made->push_back("NV_TRCAT.DB");
  if (!make_store_files(dir, error)) return undo();
  return true;
}

}  // namespace nvhost
