// Paging the category list on the caller's screen.
#include "modules/trivia/category_pages.h"

#include <algorithm>

#include "host/text.h"
#include "host/users.h"

namespace trivia {

int CategoryPages::per_page(int rows) {
  // The page's title (two rows), the prompt and the row the caller types on.
  return std::max(3, (rows > 0 ? rows : SCREEN_DEFAULT_ROWS) - 4);
}

CategoryPages::CategoryPages(std::vector<std::string> categories, std::vector<int64_t> sizes, int rows)
    : categories_(std::move(categories)), sizes_(std::move(sizes)), per_page_(per_page(rows)) {}

int CategoryPages::pages() const {
  return std::max<int>(1, (static_cast<int>(categories_.size()) + per_page_ - 1) / per_page_);
}

std::string CategoryPages::render(GameTexts* texts) const {
  std::string out = texts->text(kMsgCategoryPage, page_ + 1, pages());
  const size_t first = static_cast<size_t>(page_ * per_page_);
  for (size_t i = first; i < categories_.size() && i < first + per_page_; ++i) {
    std::string holds;
    if (i == 0) holds = texts->text(kMsgCategoryAny);
    else if (i < sizes_.size() && sizes_[i] >= 0)
      holds = " (" + texts->counted(static_cast<long>(sizes_[i]), kMsgQuestionWord, kMsgQuestionsWord) + ")";
    out += texts->text(kMsgCategoryLine, static_cast<int>(i + 1), shown_name(categories_[i]), holds);
  }
  return out + texts->text(page_ + 1 < pages() ? kMsgCategoryMore : kMsgCategoryLast);
}

bool CategoryPages::next() {
  if (page_ + 1 >= pages()) return false;
  page_++;
  return true;
}

std::string CategoryPages::choose(const std::string& typed) const {
  if (typed.empty()) return {};
  bool digits = typed.size() < 4 &&
                std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    size_t k = std::stoul(typed);
    return k >= 1 && k <= categories_.size() ? categories_[k - 1] : std::string();
  }
  for (const std::string& c : categories_)
    if (sameas(shown_name(c).c_str(), typed.c_str()) || sameas(c.c_str(), typed.c_str())) return c;
  return {};
}

}  // namespace trivia
