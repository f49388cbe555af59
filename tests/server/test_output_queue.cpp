// A connection's output queue on a real socket pair: everything arrives in
// order for a reader, and a reader that stops costs no more than the cap.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <uv.h>

#include <cerrno>
#include <memory>
#include <string>

#include "server/output_queue.h"

namespace {

using nvhost::OutputQueue;

class OutputQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    int small = 16 << 10;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    uv_loop_init(&loop);
    uv_pipe_init(&loop, &pipe, 0);
    ASSERT_EQ(uv_pipe_open(&pipe, fds[0]), 0);
  }
  void TearDown() override {
    uv_close(reinterpret_cast<uv_handle_t*>(&pipe), nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
    close(fds[1]);
  }
  // Reads what the peer has, without waiting.
  std::string drain() {
    std::string got;
    char buf[65536];
    ssize_t n;
    while ((n = recv(fds[1], buf, sizeof(buf), MSG_DONTWAIT)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
  }
  // The queue outlives the pipe's close, as a connection's does.
  OutputQueue& make_queue(size_t cap) {
    queue = std::make_unique<OutputQueue>(cap);
    queue->attach(reinterpret_cast<uv_stream_t*>(&pipe));
    return *queue;
  }
  int fds[2] = {-1, -1};
  uv_loop_t loop{};
  uv_pipe_t pipe{};
  std::unique_ptr<OutputQueue> queue;
};

TEST_F(OutputQueueTest, AReaderGetsEveryPieceInOrder) {
  OutputQueue& out = make_queue(1 << 20);
  std::string sent, got;
  for (int i = 0; i < 20000; i++) {
    std::string piece = std::to_string(i) + (i % 7 == 0 ? std::string(300, 'x') : "") + ",";
    ASSERT_TRUE(out.write(piece)) << i;
    sent += piece;
    if (i % 50 == 0) {
      uv_run(&loop, UV_RUN_NOWAIT);
      got += drain();
    }
  }
  for (int rounds = 0; got.size() < sent.size() && rounds < 100000; rounds++) {
    uv_run(&loop, UV_RUN_NOWAIT);
    got += drain();
  }
  EXPECT_EQ(got, sent);
  EXPECT_FALSE(out.overflowed());
}

// A crowd's echoes: each piece is in the socket when write returns, the
// second of a turn as well as the first, with nothing left for the loop.
TEST_F(OutputQueueTest, PiecesGoIntoASocketWithRoomAtOnce) {
  OutputQueue& out = make_queue(1 << 20);
  const char* const kPieces[] = {"a", "\b \b", "\r\n", "Your choice: "};
  std::string sent;
  for (const char* piece : kPieces) {
    ASSERT_TRUE(out.write(piece));
    sent += piece;
    EXPECT_EQ(out.backlog(), 0u) << piece;
  }
  EXPECT_EQ(drain(), sent);
  EXPECT_EQ(uv_run(&loop, UV_RUN_NOWAIT), 0) << "a write request was left for the loop";
}

// The echoes of keys typed ahead in one read: held until the read is done,
// then in the socket together, in order, before the loop turns again.
TEST_F(OutputQueueTest, WhatIsGatheredGoesOutWhenTheGatheringEnds) {
  OutputQueue& out = make_queue(1 << 20);
  ASSERT_TRUE(out.write("before,"));
  out.gather(true);
  std::string sent;
  for (int i = 0; i < 300; i++) {
    std::string piece = i % 2 == 0 ? "a" : "\b \b";
    ASSERT_TRUE(out.write(piece));
    sent += piece;
  }
  EXPECT_EQ(drain(), "before,");
  EXPECT_EQ(out.backlog(), sent.size());
  out.gather(false);
  EXPECT_EQ(out.backlog(), 0u);
  EXPECT_EQ(drain(), sent);
  EXPECT_EQ(uv_run(&loop, UV_RUN_NOWAIT), 0) << "a write request was left for the loop";
}

// A gathered screen larger than the socket's room: the socket takes a part
// at once, the rest follows from where it stopped, nothing twice.
TEST_F(OutputQueueTest, AScreenTheSocketTakesInPartGoesOnFromWhereItStopped) {
  OutputQueue& out = make_queue(1 << 20);
  std::string sent;
  for (int i = 0; sent.size() < (200 << 10); i++) sent += std::to_string(i) + ",";
  out.gather(true);
  ASSERT_TRUE(out.write(sent));
  out.gather(false);
  std::string got = drain();
  EXPECT_FALSE(got.empty()) << "the socket took nothing at once";
  EXPECT_EQ(out.backlog(), sent.size() - got.size());
  for (int rounds = 0; got.size() < sent.size() && rounds < 100000; rounds++) {
    uv_run(&loop, UV_RUN_NOWAIT);
    got += drain();
  }
  EXPECT_EQ(got, sent);
}

TEST_F(OutputQueueTest, AStalledReaderCostsAtMostTheCapThenEverythingIsRefused) {
  const size_t cap = 256 << 10;
  OutputQueue& out = make_queue(cap);
  size_t accepted = 0;
  size_t most_held = 0;
  // Pieces as small as a typed key's echo: each one would be a write
  // request of its own if they were not gathered.
  for (int i = 0; i < 1'000'000 && out.write("k"); i++) {
    accepted++;
    most_held = std::max(most_held, out.held());
    if (i % 1000 == 0) uv_run(&loop, UV_RUN_NOWAIT);
  }
  EXPECT_TRUE(out.overflowed());
  EXPECT_LE(most_held, cap);
  EXPECT_GT(accepted, cap / 4) << "refused long before the cap";
  EXPECT_LE(out.held(), cap / 2) << "the waiting output was not let go";
  EXPECT_FALSE(out.write("more"));
}

}  // namespace
