// Category names for export and categories.
#include "tools/category_names.h"

#include <filesystem>
#include <vector>

#include "formats/nvqdb_text.h"
#include "runtime/rt_text.h"
#include "tools/nvqdb_file.h"
#include "triviant/store/nv_trcat.h"

namespace nvqdb {

namespace {

// A stored category name as shown: blanks back from the byte 255, UTF-8.
std::string shown_name(const std::string& cp437) {
  std::string s = cp437;
  for (char& c : s)
    if (c == '\xFF') c = ' ';
  return to_utf8(s);
}

}  // namespace

bool CategoryNames::load_list(const std::string& arg, const std::string& path) {
  if (!check_readable(arg, path, false)) return false;
  std::vector<NV_CatEntry> entries;
  if (!NV_TRCat_List::read_only(path.c_str(), &entries)) {
    error(arg + ": not a category list (no \"~\" line)");
    return false;
  }
  list_.clear();
  for (const NV_CatEntry& e : entries) {
    if (e.name[0] == '\0' || list_.count(e.catno) != 0) continue;
    list_[e.catno] = Category{shown_name(e.name), e.ingen != 0};
  }
  return true;
}

void CategoryNames::set_pack(const std::string& cp437_category) {
  pack_ = true;
  pack_category_ = Category{shown_name(cp437_category), false};
}

const CategoryNames::Category* CategoryNames::find(int32_t catno) const {
  if (pack_) return &pack_category_;
  auto it = list_.find(catno);
  return it == list_.end() ? nullptr : &it->second;
}

std::string list_beside(const std::string& file_path) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(host_path(file_path)).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (nvrt::ascii_upper(entry.path().filename().string()) == "NV_TRCAT.DB" && entry.is_regular_file(ec))
      return entry.path().string();
  }
  return "";
}

bool names_for_file(const std::string& file_path, const std::string& header_category,
                    const std::string& list_arg, CategoryNames* names) {
  if (!list_arg.empty()) return names->load_list(list_arg, host_path(list_arg));
  if (!header_category.empty()) {
    names->set_pack(header_category);
    return true;
  }
  const std::string beside = list_beside(file_path);
  if (!beside.empty() && !names->load_list(beside, beside)) return false;
  return true;
}

}  // namespace nvqdb
