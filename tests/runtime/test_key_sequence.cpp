// Reading the escape sequences of cursor and editing keys: the keys each
// names, and the sequences that name none.
#include "host/key_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds the bytes and returns the key of the sequence they end, or
// kNone when they end none (each case is one whole sequence).
SeqKey read(const std::string& bytes, KeySequence::Step* last) {
  KeySequence keys;
  for (unsigned char b : bytes) *last = keys.feed(b);
  return *last == KeySequence::kDone ? keys.key() : SeqKey::kNone;
}

TEST(KeySequence, NamesTheKeysOfTodaysTerminals) {
  const struct {
    const char* bytes;
    SeqKey key;
  } cases[] = {
      {"\x1b[A", SeqKey::kUp},        {"\x1bOB", SeqKey::kDown},
      {"\x1b[1;5C", SeqKey::kRight},  {"\x1bOD", SeqKey::kLeft},
      {"\x1b[7~", SeqKey::kHome},     {"\x1b[4~", SeqKey::kEnd},
      {"\x1b[K", SeqKey::kEnd},       {"\x1b[5~", SeqKey::kPageUp},
      {"\x1b[G", SeqKey::kPageDown},  {"\x1b[2~", SeqKey::kInsert},
      {"\x1b[3;5~", SeqKey::kDelete}, {"\x1b[Z", SeqKey::kBackTab},
      {"\x1b[12~", SeqKey::kNone},    {"\x1b[?3~", SeqKey::kNone},
      {"\x1bOK", SeqKey::kNone},      {"\x1b[123456789A", SeqKey::kNone},
  };
  for (const auto& c : cases) {
    KeySequence::Step last = KeySequence::kNotSequence;
    EXPECT_EQ(read(c.bytes, &last), c.key) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(last, KeySequence::kDone) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeySequence, AControlByteEndsASequenceAndALoneEscGivesItsKeyBack) {
  KeySequence keys;
  EXPECT_EQ(keys.feed('x'), KeySequence::kNotSequence);
  for (unsigned char b : std::string("\x1b[1")) EXPECT_EQ(keys.feed(b), KeySequence::kMore);
  EXPECT_EQ(keys.feed('\r'), KeySequence::kDone);
  EXPECT_EQ(keys.key(), SeqKey::kNone);
  EXPECT_EQ(keys.feed('A'), KeySequence::kNotSequence);
  EXPECT_EQ(keys.feed(KEY_ESC), KeySequence::kMore);
  EXPECT_TRUE(keys.after_esc());
  EXPECT_EQ(keys.feed('y'), KeySequence::kLoneEsc);
  EXPECT_EQ(keys.feed('y'), KeySequence::kNotSequence);
}

}  // namespace
