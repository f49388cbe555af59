// The Triviant question service as the trivia game reaches it: the host
// loads every module's library globally, so the game finds the exports by
// their plain names (dlsym(RTLD_DEFAULT, ...)) when it needs them, whatever
// order the modules were loaded in. The calls are virtual so that tests
// and benchmarks can stand in for the module.
#ifndef NV_MODULES_TRIVIA_QUESTION_SERVICE_H_
#define NV_MODULES_TRIVIA_QUESTION_SERVICE_H_

#include <string>
#include <vector>

#include "include/nv_trvnt.h"

namespace trivia {

class QuestionService {
 public:
  virtual ~QuestionService() = default;
  // Looks the exports up (again, while they are missing). True when every
  // export the game needs is there.
  bool find();
  // True when the exports are there and the question database is open.
  virtual bool available();

  // Every category, in the stored form, "GENERAL" first.
  virtual std::vector<std::string> categories();
  virtual bool category_exists(const std::string& name);
  // A random question of the category; qnum 0 when there is none.
  virtual nv_trvnt_question random_question(const std::string& category);
  // Question number qnum (1 to N, without gaps); qnum 0 when there is none.
  virtual nv_trvnt_question question(int32_t qnum);

 private:
  decltype(&NV_trvnt_get_random_question) random_ = nullptr;
  decltype(&NV_trvnt_get_question) get_ = nullptr;
  decltype(&NV_trvnt_get_next_category) next_ = nullptr;
  decltype(&NV_trvnt_category_exists) exists_ = nullptr;
  decltype(&NV_trvnt_active) active_ = nullptr;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_QUESTION_SERVICE_H_
