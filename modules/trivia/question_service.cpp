// The question service found by its exported names.
#include "modules/trivia/question_service.h"

#include <dlfcn.h>

namespace trivia {

namespace {

template <class F>
void look_up(F* fn, const char* name) {
  if (*fn == nullptr) *fn = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

bool QuestionService::find() {
  look_up(&random_, "NV_trvnt_get_random_question");
  look_up(&get_, "NV_trvnt_get_question");
  look_up(&next_, "NV_trvnt_get_next_category");
  look_up(&exists_, "NV_trvnt_category_exists");
  look_up(&active_, "NV_trvnt_active");
  return random_ != nullptr && get_ != nullptr && next_ != nullptr && exists_ != nullptr &&
         active_ != nullptr;
}

bool QuestionService::available() { return find() && active_() != 0; }

std::vector<std::string> QuestionService::categories() {
  std::vector<std::string> out;
  if (!find()) return out;
  std::string name = "GENERAL";
  // The list holds at most 250 categories; the bound guards against a loop.
  for (int i = 0; i < 260 && !name.empty(); i++) {
    out.push_back(name);
    name = next_(name.c_str());
  }
  return out;
}

bool QuestionService::category_exists(const std::string& name) {
  return find() && exists_(name.c_str()) != 0;
}

nv_trvnt_question QuestionService::random_question(const std::string& category) {
  nv_trvnt_question q{};
  if (find()) q = random_(category.c_str());
  return q;
}

}  // namespace trivia

namespace trivia {

nv_trvnt_question QuestionService::question(int32_t qnum) {
  nv_trvnt_question q{};
  if (find()) q = get_(qnum);
  return q;
}

}  // namespace trivia
