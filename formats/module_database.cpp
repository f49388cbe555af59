// Finding the module's question database, or saying why it cannot be found.
#include "formats/module_database.h"

#include <cstring>
#include <filesystem>

#include "formats/nvqdb_text.h"
#include "host/files.h"
#include "host/host.h"
#include "runtime/nvrt.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_selection.h"
#include "triviant/store/nv_qpath.h"

namespace nvqdb {

namespace {

constexpr const char* kMessages = "NV_TRVNT.MCV";

// What fnd1st finds at path (directories included): 0 nothing, else 1
// with *is_dir set.
bool find(const std::string& path, bool* is_dir) {
  fndblk block{};
  if (fnd1st(&block, path.c_str(), FA_DIREC) == 0) return false;
  *is_dir = (block.attr & FA_DIREC) != 0;
  fndend(&block);
  return true;
}

// Option 6 as the module reads it.
std::string question_directory(HMCVFILE messages) {
  NV_MessageSelection selected(messages);
  char alternate[sizeof Cfg4.alternate];
  read_question_directory(alternate, sizeof alternate);
  return alternate;
}

}  // namespace

bool module_database(std::string* dos_path, std::string* directory, std::string* why) {
  directory->clear();
  *dos_path = kQuestionDatabase;
  bool is_dir = false;
  if (!find(kMessages, &is_dir) || is_dir) return true;  // no message file: the host directory
  HMCVFILE messages = opnmsg(kMessages);
  if (messages == nullptr) {
    *why = std::string(kMessages) +
           " cannot be read (the host says why above), so the question directory of its option 6 "
           "is not known";
    return false;
  }
  *directory = question_directory(messages);
  clsmsg(messages);
  char path[kQuestionPathSize];
  char import_dir[kQuestionPathSize] = {};
  const NV_QPathFrom from = question_path(directory->c_str(), path, import_dir);
  if (from == NV_QPathFrom::kHostDirectory) return true;

  // Why the module would not open the database there, in the sysop's terms.
  std::string dir = *directory;
  if (dir.back() == '\\') dir.pop_back();
  const std::string shown = "option 6 of " + std::string(kMessages) + " names the question directory \"" +
                            to_utf8(*directory) + "\"";
  if (from == NV_QPathFrom::kNoDirectory) {
    const bool drive = dir.size() >= 2 && dir[1] == ':' && dir[0] >= 'A' && dir[0] <= 'Z';
    if (drive && nvrt::map_path(dir.substr(0, 2)).empty()) {
      *why = shown + ", whose drive " + dir.substr(0, 2) + " has no root here; give --drive " +
             dir.substr(0, 1) + "=ROOT as nvhost has it";
      return false;
    }
    // What the runtime maps the path to may exist and still not be found,
    // as the module looks for it: a trailing "/", a drive or root alone.
    std::error_code ec;
    const std::string mapped = nvrt::map_path(dir);
    if (!dir.empty() && std::filesystem::is_directory(mapped, ec))
      *why = shown + " (" + mapped +
             "), which the module does not find as written (a trailing \"/\", or a "
             "drive or root alone); correct option 6";
    else
      *why = shown + (dir.empty() ? "" : " (" + mapped + ")") +
             ", which does not exist; create it or correct option 6";
    return false;
  }
  if (!find(dir, &is_dir) || !is_dir) {
    *why = shown + " (" + nvrt::map_path(dir) + "), which is not a directory; correct option 6";
    return false;
  }
  if (dir.size() + 1 + strlen(kQuestionDatabase) >= kQuestionPathSize) {
    *why = shown + ", which is too long: the module holds " + std::to_string(kQuestionPathSize - 1) +
           " characters of the database's path";
    return false;
  }
  *dos_path = path;
  return true;
}

}  // namespace nvqdb
