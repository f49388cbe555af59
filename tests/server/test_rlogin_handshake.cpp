// The RLogin handshake and window-size records, cut at every byte.
#include <gtest/gtest.h>

#include <string>

#include "server/rlogin_handshake.h"

namespace {

using nvhost::RloginHandshake;
using nvhost::RloginStream;

// The length is given because the text holds NULs: built from the bare literal, the string would
// end at the first one and be empty.
const std::string kHello = std::string("\0root\0[ALPHA]Bob\0xtrn=trivia/38400\0", 35);

// Feeds text in pieces of size step; returns the bytes after the handshake.
std::string feed_in_steps(RloginHandshake* h, const std::string& text, size_t step) {
  std::string rest;
  for (size_t at = 0; at < text.size(); at += step) {
    std::string piece = text.substr(at, step);
    size_t used = h->feed(piece);
    // Once the handshake is over, later pieces still go through feed, which must then take 0
    // bytes, or typing would be missing from rest.
    if (h->state() != RloginHandshake::State::kReading) rest += piece.substr(used);
  }
  return rest;
}

TEST(RloginHandshake, ReadsTheFourFieldsHoweverTheyAreCut) {
  // The text is 37 bytes, so steps run from single bytes up to the whole in one piece.
  for (size_t step = 1; step <= kHello.size() + 3; ++step) {
    RloginHandshake h;
    std::string rest = feed_in_steps(&h, kHello + "ab", step);
    ASSERT_EQ(h.state(), RloginHandshake::State::kDone) << step;
    EXPECT_EQ(h.hello().client_user, "root");
    EXPECT_EQ(h.hello().server_user, "[ALPHA]Bob");
    // The last field is split at its slash, into terminal type and speed.
    EXPECT_EQ(h.hello().terminal_type, "xtrn=trivia");
    EXPECT_EQ(h.hello().speed, "38400");
    EXPECT_EQ(rest, "ab") << step;  // typing after the handshake is data
  }
}

TEST(RloginHandshake, RefusesAFirstFieldThatIsNotEmptyAndOverlongFields) {
  const std::string at_limit(RloginHandshake::kMaxField, 'x');
  struct Case {
    std::string bytes;
    RloginHandshake::State state;
  };
  // A field of exactly kMaxField bytes passes. One byte more fails at once, with no closing NUL
  // needed, while empty fields are accepted.
  const Case cases[] = {
      {std::string("x\0a\0b\0c\0", 8), RloginHandshake::State::kFailed},
      {std::string("\0", 1) + at_limit + std::string("\0b\0c\0", 5), RloginHandshake::State::kDone},
      {std::string("\0", 1) + at_limit + "x", RloginHandshake::State::kFailed},
      {std::string("\0a\0b\0", 5) + at_limit + "x", RloginHandshake::State::kFailed},
      {std::string("\0\0\0\0", 4), RloginHandshake::State::kDone},
  };
  for (const Case& c : cases) {
    RloginHandshake h;
    h.feed(c.bytes);
    EXPECT_EQ(h.state(), c.state) << c.bytes.size();
    if (c.state == RloginHandshake::State::kFailed) {
      EXPECT_FALSE(h.error().empty());
      EXPECT_EQ(h.feed(std::string("\0\0\0\0", 4)), 0u);  // nothing more is read
    }
  }
}

TEST(RloginStream, TakesWindowRecordsOutOfTheTypingAtAnyCut) {
  // rows 24 (0x18), columns 100 (0x64), pixels 640 x 480
  const std::string record("\xff\xffss\x00\x18\x00\x64\x02\x80\x01\xe0", 12);
  // A lone \xff, or a pair without "ss" after it, is typing and must come through. The literals
  // are broken up because a hex escape would swallow the d or e as further digits.
  const std::string typed = "ab" + record + "c\xff" + "d\xff\xff" + "e";
  for (size_t step = 1; step <= typed.size(); ++step) {
    RloginStream s;
    std::string data;
    RloginStream::Size size;
    bool resized = false;
    // Only some calls report the resize, so the results are gathered with |=, while data grows
    // across the calls.
    for (size_t at = 0; at < typed.size(); at += step)
      resized |= s.receive(typed.substr(at, step), &data, &size);
    EXPECT_TRUE(resized) << step;
    EXPECT_EQ(size.columns, 100);
    EXPECT_EQ(size.rows, 24);
    EXPECT_EQ(data,
              "abc\xff"
              "d\xff\xff"
              "e")
        << step;
  }
}

TEST(RloginStream, AZeroSizeIsNoResize) {
  RloginStream s;
  std::string data;
  RloginStream::Size size;
  // Rows are 0 and columns 80: one zero is enough to report no resize, yet the record is still
  // taken out of the typing.
  EXPECT_FALSE(s.receive(std::string("\xff\xffss\x00\x00\x00\x50\x00\x00\x00\x00", 12), &data, &size));
  EXPECT_EQ(data, "");
}

}  // namespace
