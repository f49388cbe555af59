// The hand-over between nvqdb import's reading and writing threads: every
// question arrives once and in order, and a writer that stops frees the
// reader.
#include "tools/question_pipe.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The reader pushes n questions (batches of 3, at most 2 waiting) while
// the writer takes them, stopping after `stop_after` when that is given.
struct HandOver {
  std::vector<std::string> taken;
  int pushed = 0;  // accepted by push()
};

HandOver hand_over(int n, int stop_after) {
  nvqdb::QuestionPipe pipe(3, 2);
  HandOver run;
  std::thread reader([&] {
    for (int i = 1; i <= n; ++i) {
      nvqdb::StoredQuestion q;
      q.where = "line " + std::to_string(i);
      if (pipe.push(std::move(q))) ++run.pushed;
    }
    pipe.close();
  });
  std::vector<nvqdb::StoredQuestion> batch;
  bool stopped = false;
  while (!stopped && pipe.pop(&batch)) {
    for (const nvqdb::StoredQuestion& q : batch) {
      run.taken.push_back(q.where);
      if (static_cast<int>(run.taken.size()) == stop_after) {
        pipe.stop();
        stopped = true;
        break;
      }
    }
  }
  reader.join();
  return run;
}

TEST(QuestionPipe, HandsOverEveryQuestionOnceInOrder) {
  for (int n : {0, 1, 3, 4, 1000}) {
    const HandOver run = hand_over(n, -1);
    ASSERT_EQ(static_cast<int>(run.taken.size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(run.taken[static_cast<size_t>(i)], "line " + std::to_string(i + 1));
    EXPECT_EQ(run.pushed, n);
  }
}

// A writer that stops (the file refused a question) ends the reader's
// waiting; it pushes no more than the batches that can wait.
TEST(QuestionPipe, AWriterThatStopsLetsTheReaderFinish) {
  const HandOver run = hand_over(1000, 5);
  ASSERT_EQ(run.taken.size(), 5u);
  EXPECT_EQ(run.taken.back(), "line 5");
  EXPECT_LT(run.pushed, 1000);
  EXPECT_LE(run.pushed, 5 + 3 * 3 + 1);  // taken, the batches in the pipe and one more
}

}  // namespace
