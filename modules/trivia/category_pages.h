// The category list as a caller pages through it: pages sized to the
// caller's screen height, each category with its number and (when the pool
// is known) how many questions it holds, in the singular or plural.
#ifndef NV_MODULES_TRIVIA_CATEGORY_PAGES_H_
#define NV_MODULES_TRIVIA_CATEGORY_PAGES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "modules/trivia/game_texts.h"

namespace trivia {

class CategoryPages {
 public:
  // categories in stored form, "GENERAL" first; sizes[i] the questions of
  // categories[i], or -1 when not known; rows the caller's screen height.
  CategoryPages(std::vector<std::string> categories, std::vector<int64_t> sizes, int rows);

  int pages() const;
  int page() const { return page_; }
  // The current page with its prompt.
  std::string render(GameTexts* texts) const;
  // Moves on to the next page; false on the last one.
  bool next();
  // The category that the caller typed (its number on any page, or its
  // name in any letter case, blanks for the stored blank); empty when none.
  std::string choose(const std::string& typed) const;

  // Categories shown on one page of a screen rows high.
  static int per_page(int rows);

 private:
  std::vector<std::string> categories_;
  std::vector<int64_t> sizes_;
  int per_page_;
  int page_ = 0;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_CATEGORY_PAGES_H_
