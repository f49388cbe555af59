// The trivia game's message file: options and texts.
#include "modules/trivia/game_texts.h"

#include <utility>

namespace trivia {

bool GameTexts::open(const char* file) {
  close();
  // opnmsg selects the file it opens; the selection of the other modules
  // is put back, since they may not select theirs at every call.
  setmbk(nullptr);
  file_ = opnmsg(file);
  rstmbk();
  return file_ != nullptr;
}

bool GameTexts::reopen(const char* file) {
  setmbk(nullptr);
  HMCVFILE fresh = opnmsg(file);
  rstmbk();
  if (fresh == nullptr) return false;
  close();
  file_ = fresh;
  return true;
}

void GameTexts::close() {
  if (file_ != nullptr) clsmsg(file_);
  file_ = nullptr;
}

GameOptions GameTexts::options() {
  GameOptions o;
  if (file_ == nullptr) return o;
  setmbk(file_);
  o.round_seconds = numopt(kOptRoundSeconds, 10, 600);
  o.clue_seconds = numopt(kOptClueSeconds, 3, 300);
  o.clue_percent = numopt(kOptCluePercent, 0, 90);
  o.share_percent = numopt(kOptSharePercent, 1, 100);
  o.pause_seconds = numopt(kOptPauseSeconds, 1, 60);
  o.redraws = numopt(kOptRedraws, 0, 1000);
  o.fixed_points = numopt(kOptFixedPoints, 0, 10000);
  o.pick_questions = numopt(kOptPickQuestions, 1, 100);
  rstmbk();
  return o;
}

std::string shown_text(std::string stored) {
  for (char& c : stored) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) c = ' ';
  }
  return stored;
}

std::string shown_name(std::string stored) {
  for (char& c : stored)
    if (static_cast<unsigned char>(c) == 255) c = ' ';
  return shown_text(std::move(stored));
}

std::string GameTexts::counted(long n, int singular, int plural) {
  return std::to_string(n) + " " + text(n == 1 ? singular : plural);
}

}  // namespace trivia
