// Callers' suggestions in the room: refused with their reason, accepted by
// the sysop into a pack that the module imports, also into a room that
// started without questions.
#include <string>

#include "include/nv_trvnt.h"
#include "tests/modules/trivia/room_fixture.h"

namespace roomtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The first caller stays in the room for the whole test while the sysop goes out to import, so the
// last check shows a running room picking up the new question without anyone entering again.
TEST_F(RoomTest, ASuggestionAcceptedBecomesAPackThatTheModuleImports) {
  int caller = enter();
  host->type(caller, "suggest");
  EXPECT_THAT(out(caller), HasSubstr("Category of your question"));
  host->type(caller, "astronomy");  // no such category
  EXPECT_THAT(out(caller), HasSubstr("Not suggested: there is no category \"ASTRONOMY\""));
  // A refusal keeps the dialogue at the same step: this line is taken as the category without a
  // new "suggest", and "Saturn" below likewise replaces the refused answer.
  host->type(caller, "empty");
  host->type(caller, "Which planet has the most known moons?");
  host->type(caller, "REYKJAV?K");  // a character that became "?" is refused
  EXPECT_THAT(out(caller), HasSubstr("Not suggested"));
  host->type(caller, "Saturn");
  EXPECT_THAT(out(caller), HasSubstr("Thank you! Suggestion 1 waits for the sysop."));
  host->type(caller, "suggest");
  host->type(caller, "x");
  EXPECT_THAT(out(caller), HasSubstr("Nothing was suggested."));
  // The refusal must leave the suggestion waiting, since the sysop's review below still lists it.
  host->type(caller, "accept 1");
  EXPECT_THAT(out(caller), HasSubstr("That command is for the sysop."));

  int sysop = enter(true);
  host->type(sysop, "review");
  EXPECT_THAT(out(sysop), HasSubstr("1\x1b[0m [EMPTY] Which planet has the most known moons? = "
                                    "\x1b[1;37mSaturn\x1b[0m (from Caller1)"));
  // One command takes several numbers, and each gets its own reply: the unknown 7 does not keep 1
  // from being accepted.
  host->type(sysop, "accept 1 7");
  const std::string accepted = out(sysop);
  EXPECT_THAT(accepted, HasSubstr("There is no waiting suggestion 7."));
  EXPECT_THAT(accepted, HasSubstr("Suggestion 1 accepted into SG000001.QDB"));
  ASSERT_TRUE(host->exists("SG000001.QDB"));

  host->type(sysop, "review");
  EXPECT_THAT(out(sysop), HasSubstr("No suggestions are waiting."));
  host->type(sysop, "leave");

  // The module's picker offers the pack under its title, and imports it.
  host->enter(sysop, "H");
  host->type(sysop, "I");
  EXPECT_THAT(host->screen(sysop).text(), HasSubstr("SG000001.QDB    Suggestions 1 "));
  host->keys(sysop, "\r");
  host->keys(sysop, "Y");
  host->advance(20);
  auto random_question = host->symbol<nv_trvnt_question (*)(const char*)>("NV_trvnt_get_random_question");
  ASSERT_NE(random_question, nullptr);
  // The draw is random, but EMPTY holds just the imported question, so the result is certain.
  nv_trvnt_question q = random_question("EMPTY");
  EXPECT_STREQ(q.text, "Which planet has the most known moons?");
  EXPECT_STREQ(q.answer, "Saturn");
  EXPECT_TRUE(host->exists("SG000001.Q$$"));

  // The room sees the imported question in its pool.
  host->advance(1);
  host->type(caller, "category");
  EXPECT_THAT(out(caller), HasSubstr("EMPTY (1 question)\n"));
}

TEST_F(RoomTest, ASuggestionIsRefusedWithItsReason) {
  int a = enter();
  host->advance(2);  // the pool is read
  out(a);
  // With the category named in the command, the next line is already the question.
  host->type(a, "suggest iceland");
  // Even after the cut the line is one over the limit, 255 against 254, so it is refused rather
  // than stored shortened.
  host->type(a, std::string(400, 'q'));  // the line is cut at 255
  EXPECT_THAT(out(a), HasSubstr("Not suggested: a question has at most 254 characters"));
  host->type(a, "what is the CAPITAL of iceland");
  EXPECT_THAT(out(a), HasSubstr("Not suggested: that question is in the database already"));
  host->type(a, "suggest numbers");
  host->type(a, "What is two plus two?");
  host->type(a, "4");
  // The two refusals above used up no number: the first suggestion that is taken is still 1.
  EXPECT_THAT(out(a), HasSubstr("Suggestion 1 waits"));
  host->type(a, "suggest numbers");
  // Differs from the waiting question in its capital letter and its missing question mark, and
  // still counts as the same. It is refused before an answer is given.
  host->type(a, "what is two plus two");
  EXPECT_THAT(out(a), HasSubstr("Not suggested: that question waits for the sysop already"));
}

class EmptyRoomTest : public RoomTest {
 protected:
  // The base constructor has already run when this is set, but GoogleTest calls SetUp only
  // afterwards, so the flag can act only on what is read from then on.
  EmptyRoomTest() { with_questions = false; }
};

TEST_F(EmptyRoomTest, ARoomThatStartsWithoutQuestionsAsksWhenThereAreSome) {
  int caller = enter();
  const std::string first = out(caller);
  EXPECT_THAT(first, HasSubstr("There are no questions to ask in GENERAL right now."));
  EXPECT_THAT(first, HasSubstr("as soon as there are some"));
  host->advance(60);
  // The notice came once on entering; a minute of waiting must not repeat it.
  EXPECT_THAT(out(caller), Not(HasSubstr("There are no questions")));

  // The sysop brings a question in: a suggestion, accepted and imported.
  host->type(caller, "suggest iceland");
  host->type(caller, kIcelandQuestion);
  host->type(caller, "Reykjavik");
  EXPECT_THAT(out(caller), HasSubstr("Suggestion 1 waits"));
  int sysop = enter(true);
  host->type(sysop, "accept 1");
  // Stops the test here on failure, as the import steps below need this pack.
  ASSERT_THAT(out(sysop), HasSubstr("accepted into SG000001.QDB"));
  host->type(sysop, "leave");
  host->enter(sysop, "H");
  host->type(sysop, "I");
  host->keys(sysop, "\r");
  host->keys(sysop, "Y");
  host->advance(25);
  // The caller has typed nothing since the suggestion, so the question arrives by itself. It is
  // number 1 because the wait without questions counted none.
  const std::string asked = out(caller);
  EXPECT_THAT(asked, HasSubstr("Question 1"));
  EXPECT_THAT(asked, HasSubstr(kIcelandQuestion));
  host->type(caller, "reykjavik");
  EXPECT_THAT(out(caller), HasSubstr("Caller1 got it"));
}

}  // namespace
}  // namespace roomtest
