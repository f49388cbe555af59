// The answer pool's forms kept across its blocks of text: every form reads
// back whole, letters, numbers and name, wherever its block ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/trivia/answer_check.h"
#include "modules/trivia/answer_pool.h"

namespace {

// A made-up word of about `length` letters, different for every n.
std::string word(int n, size_t length) {
  std::string w;
  for (int v = n + 26 * 26 * 26; v > 0; v /= 26) w += static_cast<char>('a' + v % 26);
  while (w.size() < length) w += static_cast<char>('a' + (w.size() * 7 + static_cast<size_t>(n)) % 26);
  return w;
}

TEST(AnswerPool, FormsReadBackWholeAcrossTheBlocksOfText) {
  trivia::AnswerPool pool;
  // Forms of 120 to 400 bytes of letters, number and name: some millions
  // of bytes, so that many a block ends short of a form.
  std::vector<std::string> words;
  for (int i = 0; i < 12000; ++i) {
    words.push_back(word(i, 60 + static_cast<size_t>(i % 7) * 20));
    pool.add_answer(words.back() + " " + std::to_string(i), nullptr);
  }
  ASSERT_EQ(pool.size(), words.size());
  for (size_t i = 0; i < words.size(); i += 5) {
    const std::string name = words[i] + " " + std::to_string(i);
    const trivia::AnswerForm form = trivia::answer_form(name, nullptr);
    int found = 0;
    pool.near(form.letters, [&](const trivia::AnswerPool::Entry& e) {
      if (e.name == name) {
        ++found;
        EXPECT_EQ(e.letters, form.letters);
        EXPECT_EQ(e.numbers, trivia::pool_numbers(form));
      }
      return true;
    });
    ASSERT_GE(found, 1) << name;  // once for each of its fingerprints that the lookup reads
  }
}

}  // namespace
