// The trivia room: the shared round, its clues, wins, skips and chat.
#include "modules/trivia/room.h"

#include <algorithm>

namespace trivia {

std::string wrap_text(const std::string& text, size_t width) {
  std::string out, line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line + "\n";
}

Room::Room(RoomHost* host, GameTexts* texts, const GameOptions& options)
    : host_(host), texts_(texts), options_(options) {}

void Room::broadcast(const std::string& text, int except) {
  for (const auto& [channel, seat] : seats_)
    if (channel != except) host_->send(channel, text);
}

void Room::join(int channel, const std::string& name, int width) {
  Seat seat;
  seat.name = name;
  seat.width = std::max(20, width);
  broadcast(texts_->text(kMsgJoins, name));
  seats_[channel] = seat;
  std::string names;
  for (const auto& [ch, s] : seats_) names += (names.empty() ? "" : ", ") + s.name;
  host_->send(channel, texts_->text(kMsgWelcome) + texts_->text(kMsgInRoom, names));
  if (phase_ == Phase::kIdle) start_question();
  else if (phase_ == Phase::kAsking) show_question(channel);
}

void Room::leave(int channel) {
  auto it = seats_.find(channel);
  if (it == seats_.end()) return;
  std::string name = it->second.name;
  seats_.erase(it);
  skips_.erase(channel);
  broadcast(texts_->text(kMsgLeaves, name));
  if (seats_.empty()) {
    phase_ = Phase::kIdle;
    return;
  }
  if (phase_ == Phase::kAsking && !skips_.empty() && skips_.size() >= seats_.size())
    end_question(kMsgSkipped);
}

void Room::say(int channel, const std::string& line) {
  auto it = seats_.find(channel);
  if (it == seats_.end()) return;
  Seat& seat = it->second;
  const QuestionJudge::Outcome outcome =
      phase_ == Phase::kAsking ? judge_.take(channel, line) : QuestionJudge::Outcome::kNoGuess;
  if (outcome == QuestionJudge::Outcome::kWrongGuess || outcome == QuestionJudge::Outcome::kSpent) {
    host_->send(channel, texts_->text(kMsgOneGuess));
    return;
  }
  if (outcome == QuestionJudge::Outcome::kWins) {
    const int points = points_now();
    for (auto& [ch, s] : seats_)
      if (ch != channel) s.streak = 0;
    seat.streak++;
    seat.visit_points += points;
    host_->record_win(seat.name, question_.category, points, seat.streak);
    std::string won = texts_->counted(points, kMsgPoint, kMsgPoints);
    won.insert(won.begin(), '+');
    broadcast(texts_->text(kMsgWon, seat.name, judge_.shown(), won, seat.streak));
    winner_ = seat.name;
    phase_ = Phase::kBetween;
    next_at_ = now_ + options_.pause_seconds * int64_t{1000};
    return;
  }
  if (phase_ == Phase::kBetween && !winner_.empty() && judge_.wins(line)) {
    host_->send(channel, texts_->text(kMsgTaken, winner_));
    return;
  }
  bool blank = line.find_first_not_of(" \t") == std::string::npos;
  if (blank) {
    if (phase_ == Phase::kAsking) host_->send(channel, status_line());
    return;
  }
  broadcast(texts_->text(kMsgChat, seat.name, line), channel);
}

void Room::vote_skip(int channel) {
  auto it = seats_.find(channel);
  if (it == seats_.end() || phase_ != Phase::kAsking) return;
  skips_.insert(channel);
  if (skips_.size() >= seats_.size()) {
    end_question(kMsgSkipped);
    return;
  }
  broadcast(texts_->text(kMsgSkipVote, it->second.name, static_cast<int>(skips_.size()),
                         static_cast<int>(seats_.size())));
}

void Room::pick_category(int channel, const std::string& category) {
  auto it = seats_.find(channel);
  if (it == seats_.end()) return;
  category_ = category;
  broadcast(texts_->text(kMsgCategoryPicked, it->second.name, shown_name(category)));
}

int Room::max_clues() const {
  if (options_.clue_seconds <= 0) return 0;
  return std::max(0, (options_.round_seconds - 1) / options_.clue_seconds);
}

int Room::clues_due() const {
  if (options_.clue_seconds <= 0) return 0;
  int64_t due = (now_ - started_) / (options_.clue_seconds * int64_t{1000});
  return static_cast<int>(std::min<int64_t>(due, max_clues()));
}

int Room::points_now() const {
  const int base = std::max(1, options_.fixed_points > 0 ? options_.fixed_points : question_.points);
  return clue_points(base, options_.clue_percent, clues_);
}

std::string Room::status_line() const {
  int64_t left_ms = options_.round_seconds * int64_t{1000} - (now_ - started_);
  long left = static_cast<long>(std::max<int64_t>(0, (left_ms + 999) / 1000));
  return texts_->text(kMsgStatus, number_, texts_->counted(left, kMsgSecond, kMsgSeconds),
                      texts_->counted(points_now(), kMsgPoint, kMsgPoints));
}

void Room::show_question(int channel) {
  const Seat& seat = seats_.at(channel);
  host_->send(channel, texts_->text(kMsgQuestion, number_, shown_name(question_.category)) +
                           wrap_text(question_.text, static_cast<size_t>(seat.width - 1)) +
                           texts_->text(kMsgClue, judge_.clue(clues_, max_clues())) + status_line());
}

void Room::show_clue() { broadcast(texts_->text(kMsgClue, judge_.clue(clues_, max_clues())) + status_line()); }

void Room::start_question() {
  if (seats_.empty()) {
    phase_ = Phase::kIdle;
    return;
  }
  nv_trvnt_question q = host_->draw(category_);
  if (q.qnum == 0 && category_ != "GENERAL") {
    broadcast(texts_->text(kMsgNoQuestions, shown_name(category_)));
    category_ = "GENERAL";
    q = host_->draw(category_);
  }
  if (q.qnum == 0) {
    // Nothing to ask yet (an empty database, or one that is closed): try
    // again after a pause.
    broadcast(texts_->text(kMsgNoQuestions, std::string("GENERAL")));
    phase_ = Phase::kBetween;
    winner_.clear();
    next_at_ = now_ + options_.round_seconds * int64_t{1000};
    return;
  }
  question_ = q;
  judge_ = QuestionJudge(q.text, q.answer, aliases_, pool_);
  number_++;
  started_ = now_;
  clues_ = 0;
  skips_.clear();
  winner_.clear();
  phase_ = Phase::kAsking;
  for (const auto& [channel, seat] : seats_) show_question(channel);
}

void Room::end_question(int message) {
  for (auto& [ch, s] : seats_) s.streak = 0;
  broadcast(texts_->text(message, judge_.shown()));
  winner_.clear();
  phase_ = Phase::kBetween;
  next_at_ = now_ + options_.pause_seconds * int64_t{1000};
}

void Room::tick(int64_t now_ms) {
  now_ = now_ms;
  if (phase_ == Phase::kAsking) {
    if (now_ - started_ >= options_.round_seconds * int64_t{1000}) {
      end_question(kMsgTimeUp);
    } else if (clues_due() > clues_) {
      clues_ = clues_due();
      show_clue();
    }
  } else if (phase_ == Phase::kBetween && now_ >= next_at_) {
    start_question();
  }
}

}  // namespace trivia
