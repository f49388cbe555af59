// The names of a question data file's categories, for the verbs that show
// or write them (export, categories). A question record carries only its
// category number; the name comes from
//   - a category list file ("NV_TRCAT.DB", the module's), which also says
//     whether the category takes part in the GENERAL mix, or
//   - a pack's header, whose category every question of the pack goes
//     into when it is imported, whatever its number.
#ifndef NV_TOOLS_CATEGORY_NAMES_H_
#define NV_TOOLS_CATEGORY_NAMES_H_

#include <cstdint>
#include <map>
#include <string>

namespace nvqdb {

class CategoryNames {
 public:
  struct Category {
    std::string name;  // UTF-8, blanks as blanks
    bool general = false;
  };

  // Takes the categories of the list file at path (a host path). False,
  // with the error printed under arg, when it cannot be read or is no
  // category list (nothing is written to it either way).
  bool load_list(const std::string& arg, const std::string& path);
  // Every question is named by the pack's header category (code page 437);
  // the list, when loaded, is no longer asked.
  void set_pack(const std::string& cp437_category);

  // The category of a number, or null when no name is known for it.
  const Category* find(int32_t catno) const;
  // Whether any name is known at all.
  bool known() const { return pack_ || !list_.empty(); }
  // The categories of the list, in number order.
  const std::map<int32_t, Category>& list() const { return list_; }
  bool is_pack() const { return pack_; }

 private:
  std::map<int32_t, Category> list_;
  bool pack_ = false;
  Category pack_category_;
};

// The category list that names the questions of the question data file at
// file_path when none is given: "NV_TRCAT.DB" beside it (any letter case),
// or "" when there is none.
std::string list_beside(const std::string& file_path);

// Loads the names that describe a question data file: the list given as
// list_arg when not empty (an error if it cannot be read: false); else a
// pack's header category when its header names one; else the list beside
// the file, when there is one.
bool names_for_file(const std::string& file_path, const std::string& header_category,
                    const std::string& list_arg, CategoryNames* names);

}  // namespace nvqdb

#endif  // NV_TOOLS_CATEGORY_NAMES_H_
