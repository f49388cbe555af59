// The texts and options of the trivia game, from its own message file
// NV_TRGAM.MCV (docs/MESSAGES.md gives the format).
#ifndef NV_MODULES_TRIVIA_GAME_TEXTS_H_
#define NV_MODULES_TRIVIA_GAME_TEXTS_H_

#include <string>

#include "host/messages.h"
#include "host/output.h"

namespace trivia {

// Options and messages by number.
enum GameMessage {
  kOptRoundSeconds = 1,
  kOptClueSeconds = 2,
  kOptCluePercent = 3,
  kOptSharePercent = 4,
  kOptPauseSeconds = 5,
  kOptRedraws = 6,
  kOptFixedPoints = 7,
  kOptPickQuestions = 8,
  kMsgWelcome = 10,
  kMsgInRoom = 11,
  kMsgJoins = 12,
  kMsgLeaves = 13,
  kMsgQuestion = 14,
  kMsgClue = 15,
  kMsgStatus = 16,
  kMsgWon = 17,
  kMsgTaken = 18,
  kMsgTimeUp = 19,
  kMsgSkipVote = 20,
  kMsgSkipped = 21,
  kMsgChat = 22,
  kMsgCategoryPicked = 23,
  kMsgNoQuestions = 24,
  kMsgNoService = 25,
  kMsgHelp = 27,
  kMsgTopAllTime = 28,
  kMsgTopMonth = 29,
  kMsgRanked = 30,
  kMsgYourScore = 31,
  kMsgNobodyYet = 32,
  kMsgPlayerLine = 33,
  kMsgPlayersHeader = 34,
  kMsgCategoryPage = 35,
  kMsgCategoryLine = 36,
  kMsgCategoryMore = 37,
  kMsgCategoryLast = 38,
  kMsgNoSuchCategory = 39,
  kMsgGoodbye = 40,
  kMsgSuggestCategory = 41,
  kMsgSuggestQuestion = 42,
  kMsgSuggestAnswer = 43,
  kMsgSuggestThanks = 44,
  kMsgSuggestStopped = 45,
  kMsgReviewHeader = 46,
  kMsgReviewLine = 47,
  kMsgReviewNone = 48,
  kMsgAccepted = 49,
  kMsgRejected = 50,
  kMsgNoSuchSuggestion = 51,
  kMsgPackFailed = 52,
  kMsgSysopOnly = 53,
  kMsgPoint = 54,
  kMsgPoints = 55,
  kMsgSecond = 56,
  kMsgSeconds = 57,
  kMsgRightAnswer = 58,
  kMsgRightAnswers = 59,
  kMsgQuestionWord = 60,
  kMsgQuestionsWord = 61,
  kMsgPackTitle = 63,
  kMsgCategoryAny = 64,
  kMsgNoFile = 65,
  kMsgSuggestRefused = 66,
  kMsgYourCategories = 67,
  kMsgNotIt = 26,
  kMsgAlreadyIn = 62,
  kMsgStreakBroken = 68,
  kMsgHintAsked = 69,
  kMsgNoMoreClues = 70,
  kMsgNothingInPlay = 71,
  kMsgPickOver = 72,
  kMsgWaiting = 73,
  kMsgNoSuchCommand = 74,
  kMsgSuggestTooLong = 75,
  kMsgSuggestNoCategory = 76,
  kMsgSuggestKnown = 77,
  kMsgSuggestWaiting = 78,
  kMsgOneGuess = 90,
  kMsgBoardsAllTime = 91,
  kMsgBoardsMonth = 92,
};

struct GameOptions {
  int round_seconds = 60;
  int clue_seconds = 15;
  int clue_percent = 20;
  int share_percent = 80;
  int pause_seconds = 5;
  int redraws = 30;
  int fixed_points = 0;    // 0: each question's own points
  int pick_questions = 5;  // questions a category pick lasts
};

class GameTexts {
  // Parameters as the host's formatter takes them: texts as char pointers.
  static const char* pass(const std::string& s) { return s.c_str(); }
  template <class T>
  static const T& pass(const T& x) {
    return x;
  }

 public:
  // Opens the message file; false when the host refused it (it logs why).
  bool open(const char* file);
  // Reads the file anew (an edited text or option counts from now on).
  // When it cannot be read, the texts in use stay and false is returned.
  bool reopen(const char* file);
  void close();
  bool is_open() const { return file_ != nullptr; }

  GameOptions options();

  // Message msgnum formatted with the parameters, whole.
  template <class... A>
  std::string text(int msgnum, const A&... a) {
    if (file_ == nullptr) return {};
    setmbk(file_);
    const char* fmt = getmsg(msgnum);
    std::string out = fmt != nullptr ? spr(fmt, pass(a)...) : "";
    rstmbk();
    return out;
  }
  // "1 point", "7 points": the number and the word of one of two messages.
  std::string counted(long n, int singular, int plural);

 private:
  HMCVFILE file_ = nullptr;
};

// A text of the question service (a question, an answer) as a terminal
// may be shown it: every control byte (0 to 31, and 127) as a blank, since
// a terminal would take it for a command. The service hands texts on as
// stored.
std::string shown_text(std::string stored);
// A stored category name as shown: the stored blank (byte 255) as a blank,
// and control bytes as shown_text has them.
std::string shown_name(std::string stored);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_GAME_TEXTS_H_
