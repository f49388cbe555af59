// The trivia game for callers: a module of the host that runs the trivia
// room on the questions of the Triviant question service.
//
// Every caller in the game is in the one room (room.h). A line that wins
// the question in play is an answer; else a line is a command when
// room_command.h says so: help, players, scores, skip, hint, repeat,
// category, suggest, leave (quit, exit, bye, x), and for the sysop
// review, accept and reject. Anything else goes to the room as an answer
// or as chat. Every text is fitted to the caller's screen width
// (text_wrap.h). Scores, the memory of asked questions and the suggestions
// live in NV_TRGAM.DB in the host directory; options and texts come from
// NV_TRGAM.MCV. The room runs on a one-second host timer from the start, on
// the host's clock; the pool is read in short slices a millisecond apart
// while questions are left to read, and a slice a second once it is known.
//
// Substates: 0 just entered, 1 in the room, 2 paging the categories,
// 3 to 5 suggesting (category, question, answer).
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/background.h"
#include "host/host.h"
#include "include/nv_trvnt.h"
#include "modules/trivia/asked_memory.h"
#include "modules/trivia/category_pages.h"
#include "modules/trivia/game_file.h"
#include "modules/trivia/game_texts.h"
#include "modules/trivia/leader_board.h"
#include "modules/trivia/pool_answers.h"
#include "modules/trivia/pool_slice.h"
#include "modules/trivia/pool_store.h"
#include "modules/trivia/question_draw.h"
#include "modules/trivia/question_pool.h"
#include "modules/trivia/question_service.h"
#include "modules/trivia/room.h"
#include "modules/trivia/room_command.h"
#include "modules/trivia/score_book.h"
#include "modules/trivia/suggestion_box.h"
#include "modules/trivia/suggestion_check.h"
#include "modules/trivia/suggestion_pack.h"
#include "modules/trivia/text_wrap.h"

namespace {

using namespace trivia;

enum Substate {
  kEntered = 0,
  kInRoom = 1,
  kPaging = 2,
  kSuggestCategory = 3,
  kSuggestQuestion = 4,
  kSuggestAnswer = 5
};

// Ticks between two saves of the pool while it changes.
constexpr int kPoolSaveTicks = 60;
// Points of a question that callers suggested.
constexpr int kSuggestedPoints = 10;
// The longest question a caller can suggest: a typed line holds at most
// 255 characters, and a line that fills them was most likely cut.
constexpr int kSuggestedTextMost = 254;

struct Caller {
  std::unique_ptr<CategoryPages> pages;
  Suggestion draft;
};

class Game : public RoomHost {
 public:
  Game() : pool(&service), room(this, &texts, GameOptions{}) {}

  void send(int channel, const std::string& text) override {
    const int width = uacoff(channel)->scnwid;
    clrprf();
    prf("%s", wrap_text(text, static_cast<size_t>(width >= 20 ? width : SCREEN_DEFAULT_COLS)).c_str());
    outprf(channel);
    clrprf();
  }
  nv_trvnt_question draw(const std::string& scope) override {
    if (!questions) return service.random_question(scope);
    return questions->draw(scope, {options.share_percent, options.redraws});
  }
  void record_win(const std::string& player, const std::string& category, int points, int streak) override {
    if (scores && !scores->record_win(player, category, month(), points, streak))
      shocst("Trivia room: a score was not kept", file->last_error().c_str());
    else if (scores) publish_leaders();
  }
  // Rewrites the leaderboards' file for the web listener.
  void publish_leaders() {
    if (!write_leaderboard(scores.get(), month(), kLeaderFile))
      shocst("Trivia room", "the leaderboards' file NV_TRTOP.JSN cannot be written");
  }

  // The month of the host's date, "YYYY-MM".
  static std::string month() {
    int d = today();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", (d >> 9) + 1980, (d >> 5) & 15);
    return text;
  }

  GameTexts texts;
  GameOptions options;
  QuestionService service;
  QuestionPool pool;
  PoolAnswers answers;  // the answers a typo must not cross into
  std::unique_ptr<GameFile> file;
  std::unique_ptr<ScoreBook> scores;
  std::unique_ptr<AskedMemory> memory;
  std::unique_ptr<SuggestionBox> suggestions;
  std::unique_ptr<QuestionDraw> questions;
  Room room;
  std::map<int, Caller> callers;
  uint32_t last_hrt = 0;
  int64_t clock_units = 0;
  int ticks_unsaved = 0;
  bool pool_was_known = false;
  bool slicing = false;  // a slice of the pool is armed
  bool saving = false;   // changed pieces of the pool are being saved
};

module_record g_record;
Game* g_game = nullptr;

void say(const std::string& text) { g_game->send(usrnum, text); }
std::string name_of_user() { return usaptr->userid; }

std::string trim(const char* text) {
  std::string s(text);
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The host's clock in milliseconds, counted from the game's start.
int64_t clock_ms() {
  // The timer's units (1/65536 s) are summed whole, so that no rounding
  // adds up over the calls.
  uint32_t h = hrtval();
  g_game->clock_units += static_cast<uint32_t>(h - g_game->last_hrt);
  g_game->last_hrt = h;
  return g_game->clock_units * 1000 / 65536;
}

// The pool goes to the game's file once a minute while it changes, when
// it becomes whole, and at the end; a save writes kSavePieces pieces, and
// while more were left, the next ones go a second later (at the end, all).
void keep_pool(bool now) {
  Game& g = *g_game;
  const bool became_whole = g.pool.known() && !g.pool_was_known;
  g.pool_was_known = g.pool.known();
  if (!g.file || g.pool.dirty().empty()) {
    g.saving = false;
    return;
  }
  if (became_whole || now || ++g.ticks_unsaved >= kPoolSaveTicks) g.saving = true;
  if (!g.saving) return;
  g.ticks_unsaved = 0;
  const bool more = g.pool.dirty().size() > kSavePieces;
  g.saving = save_changed(g.file.get(), &g.pool, now ? g.pool.dirty().size() : kSavePieces) && more;
}

// A slice of the pool's reading and of the answers' beside it; the next
// one follows soon while either has questions left to read.
void read_pool() {
  Game& g = *g_game;
  g.slicing = read_slice(&g.pool, &g.answers, &g.service);
  if (g.slicing)
    nv_rtkick_ms(QuestionPool::kSliceGapMs, [] {
      if (g_game != nullptr) read_pool();
    });
}

// The game's timer runs once a second from the start: the pool gets a
// slice (and the slices begin when questions are left to read), and the
// room keeps its time.
void tick() {
  if (g_game == nullptr) return;
  if (!g_game->slicing) read_pool();
  keep_pool(false);
  g_game->room.tick(clock_ms());
  rtkick(1, tick);
}

std::string points_text(long n) { return g_game->texts.counted(n, kMsgPoint, kMsgPoints); }

// A ranking's lines under its heading; the line for nobody when it is empty.
std::string ranking(const std::string& heading, const std::vector<Ranked>& top) {
  GameTexts& t = g_game->texts;
  std::string out = heading;
  if (top.empty()) out += t.text(kMsgNobodyYet);
  for (size_t i = 0; i < top.size(); ++i)
    out += t.text(kMsgRanked, static_cast<int>(i + 1), top[i].name,
                  points_text(static_cast<long>(top[i].points)),
                  t.counted(static_cast<long>(top[i].right), kMsgRightAnswer, kMsgRightAnswers));
  return out;
}

void show_scores() {
  Game& g = *g_game;
  GameTexts& t = g.texts;
  const std::string month = Game::month();
  std::string out;
  out += ranking(t.text(kMsgTopAllTime), g.scores->top_ten(""));
  out += ranking(t.text(kMsgTopMonth, month), g.scores->top_ten(month));
  std::vector<Ranked> boards = g.scores->top_boards("");
  if (!boards.empty()) {
    out += ranking(t.text(kMsgBoardsAllTime), boards);
    out += ranking(t.text(kMsgBoardsMonth, month), g.scores->top_boards(month));
  }
  PlayerScore me = g.scores->score(name_of_user(), month);
  long visit = 0;
  auto seat = g.room.seats().find(usrnum);
  if (seat != g.room.seats().end()) visit = seat->second.visit_points;
  out += t.text(kMsgYourScore, points_text(static_cast<long>(me.points)),
                t.counted(static_cast<long>(me.right), kMsgRightAnswer, kMsgRightAnswers),
                static_cast<int>(me.best_streak), points_text(static_cast<long>(me.month_points)),
                points_text(visit));
  std::string categories;
  for (const auto& [category, right] : g.scores->categories(name_of_user())) {
    if (categories.size() > 300) break;  // the line stays short; the best come first
    categories += (categories.empty() ? "" : ", ") + shown_name(category) + " " + std::to_string(right);
  }
  if (!categories.empty()) out += t.text(kMsgYourCategories, categories);
  say(out);
}

void show_players() {
  std::string out = g_game->texts.text(kMsgPlayersHeader);
  for (const auto& [channel, seat] : g_game->room.seats())
    out += g_game->texts.text(kMsgPlayerLine, seat.name, points_text(seat.visit_points));
  say(out);
}

std::vector<std::string> category_list(std::vector<int64_t>* sizes) {
  std::vector<std::string> names = g_game->service.categories();
  sizes->clear();
  for (const std::string& n : names)
    sizes->push_back(g_game->questions ? g_game->questions->pool_size(n) : g_game->pool.size(n));
  return names;
}

// "category" with a name or number picks at once; alone it pages the list.
void category_command(const std::string& rest) {
  std::vector<int64_t> sizes;
  std::vector<std::string> names = category_list(&sizes);
  auto pages = std::make_unique<CategoryPages>(names, sizes, usaptr->scnlen);
  if (!rest.empty()) {
    std::string chosen = pages->choose(rest);
    if (chosen.empty()) say(g_game->texts.text(kMsgNoSuchCategory, rest));
    else g_game->room.pick_category(usrnum, chosen);
    return;
  }
  say(pages->render(&g_game->texts));
  g_game->callers[usrnum].pages = std::move(pages);
  usrptr->substt = kPaging;
}

void paging(const std::string& typed) {
  Caller& c = g_game->callers[usrnum];
  if (!c.pages || sameas(typed.c_str(), "X")) {
    usrptr->substt = kInRoom;
    c.pages.reset();
    return;
  }
  if (typed.empty()) {
    if (c.pages->next()) {
      say(c.pages->render(&g_game->texts));
    } else {
      usrptr->substt = kInRoom;
      c.pages.reset();
    }
    return;
  }
  std::string chosen = c.pages->choose(typed);
  if (chosen.empty()) {
    say(g_game->texts.text(kMsgNoSuchCategory, typed) + c.pages->render(&g_game->texts));
    return;
  }
  g_game->room.pick_category(usrnum, chosen);
  usrptr->substt = kInRoom;
  c.pages.reset();
}

void suggesting(const std::string& typed) {
  Caller& c = g_game->callers[usrnum];
  GameTexts& t = g_game->texts;
  if (sameas(typed.c_str(), "X")) {
    say(t.text(kMsgSuggestStopped));
    usrptr->substt = kInRoom;
    return;
  }
  switch (usrptr->substt) {
    case kSuggestCategory: {
      std::string category = typed.empty() ? "GENERAL" : typed;
      strupr(category.data());
      if (category.size() > NV_TRVNT_CATEGORY_CHARS) {
        say(t.text(kMsgSuggestRefused,
                   "a category has at most " + std::to_string(NV_TRVNT_CATEGORY_CHARS) + " characters") +
            t.text(kMsgSuggestCategory));
        return;
      }
      if (!g_game->service.category_exists(category)) {
        say(t.text(kMsgSuggestRefused, t.text(kMsgSuggestNoCategory, category)) +
            t.text(kMsgSuggestCategory));
        return;
      }
      c.draft.category = category;
      say(t.text(kMsgSuggestQuestion));
      usrptr->substt = kSuggestQuestion;
      return;
    }
    case kSuggestQuestion:
      if (typed.empty()) {
        say(t.text(kMsgSuggestQuestion));
        return;
      }
      if (typed.size() > kSuggestedTextMost) {
        say(t.text(kMsgSuggestRefused, t.text(kMsgSuggestTooLong, kSuggestedTextMost)) +
            t.text(kMsgSuggestQuestion));
        return;
      }
      switch (known_question(c.draft.category, typed, &g_game->service, g_game->pool,
                             g_game->suggestions.get())) {
        case KnownQuestion::kInDatabase:
          say(t.text(kMsgSuggestRefused, t.text(kMsgSuggestKnown)));
          usrptr->substt = kInRoom;
          return;
        case KnownQuestion::kWaiting:
          say(t.text(kMsgSuggestRefused, t.text(kMsgSuggestWaiting)));
          usrptr->substt = kInRoom;
          return;
        case KnownQuestion::kNew: break;
      }
      c.draft.question = typed;
      say(t.text(kMsgSuggestAnswer));
      usrptr->substt = kSuggestAnswer;
      return;
    default: {
      if (typed.empty()) {
        say(t.text(kMsgSuggestAnswer));
        return;
      }
      if (typed.size() > NV_TRVNT_ANSWER_CHARS || !AnswerKey(typed).usable()) {
        say(t.text(kMsgSuggestRefused, "an answer has at most " + std::to_string(NV_TRVNT_ANSWER_CHARS) +
                                           " characters, with letters or digits that this board can show") +
            t.text(kMsgSuggestAnswer));
        return;
      }
      int64_t id = g_game->suggestions->add(name_of_user(), c.draft.category, c.draft.question, typed);
      say(id != 0 ? t.text(kMsgSuggestThanks, static_cast<long>(id))
                  : t.text(kMsgSuggestRefused, g_game->file->last_error()));
      usrptr->substt = kInRoom;
      return;
    }
  }
}

// The title of the pack of accepted suggestions.
std::string pack_title(const std::string& numbers) { return g_game->texts.text(kMsgPackTitle, numbers); }

// The sysop's review: "review", "accept N ...", "reject N ...".
void review(const std::string& verb, const std::string& rest) {
  GameTexts& t = g_game->texts;
  SuggestionBox& box = *g_game->suggestions;
  if (usaptr->sysop == 0) {
    say(t.text(kMsgSysopOnly));
    return;
  }
  if (verb == "review") {
    std::vector<Suggestion> waiting = box.waiting();
    std::string out = waiting.empty() ? t.text(kMsgReviewNone) : t.text(kMsgReviewHeader);
    for (const Suggestion& s : waiting)
      out += t.text(kMsgReviewLine, static_cast<long>(s.id), shown_name(s.category), s.question, s.answer,
                    s.author);
    say(out);
    return;
  }
  // The numbers given, each once, grouped by category: one pack per
  // category.
  std::map<std::string, std::vector<Suggestion>> groups;
  std::set<int64_t> given;
  std::string out;
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t end = rest.find_first_of(" ,", pos);
    if (end == std::string::npos) end = rest.size();
    std::string word = rest.substr(pos, end - pos);
    pos = end + 1;
    if (word.empty()) continue;
    Suggestion s;
    char* stop = nullptr;
    long long id = std::strtoll(word.c_str(), &stop, 10);
    if (*stop == 0 && !given.insert(id).second) continue;
    if (*stop != 0 || !box.find_waiting(id, &s)) {
      out += t.text(kMsgNoSuchSuggestion, word);
      continue;
    }
    if (verb == "reject") {
      if (box.settle(id, false, "")) out += t.text(kMsgRejected, static_cast<long>(id));
      continue;
    }
    groups[s.category].push_back(s);
  }
  for (const auto& [category, list] : groups) {
    std::string numbers;
    for (const Suggestion& s : list) numbers += (numbers.empty() ? "" : ", ") + std::to_string(s.id);
    std::string file, why;
    if (!accept_suggestions(&box, list, pack_title, kSuggestedPoints, &file, &why)) {
      out += t.text(kMsgPackFailed, why);
      continue;
    }
    out += t.text(kMsgAccepted, numbers, file);
  }
  say(out);
}

void leave_room() {
  Room& room = g_game->room;
  long visit = 0;
  auto seat = room.seats().find(usrnum);
  if (seat != room.seats().end()) visit = seat->second.visit_points;
  say(g_game->texts.text(kMsgGoodbye, points_text(visit)));
  room.leave(usrnum);
  g_game->callers.erase(usrnum);
}

void start_suggestion(const std::string& category) {
  g_game->callers[usrnum].draft = Suggestion{};
  usrptr->substt = kSuggestCategory;
  if (category.empty()) say(g_game->texts.text(kMsgSuggestCategory));
  else suggesting(category);
}

// A line in the room: an answer when it wins the question in play, else a
// command or (for the room) an answer or chat.
short in_room(const std::string& typed) {
  Room& room = g_game->room;
  room.tick(clock_ms());
  RoomCommand command;
  if (room.would_win(typed) || !room_command(typed, &command)) {
    room.say(usrnum, typed);
    return 1;
  }
  const std::string& verb = command.verb;
  if (!command.known) {
    say(g_game->texts.text(kMsgNoSuchCommand, verb));
  } else if (verb == "leave") {
    leave_room();
    return 0;
  } else if (verb == "help") {
    say(g_game->texts.text(kMsgHelp));
  } else if (verb == "players") {
    show_players();
  } else if (verb == "scores") {
    show_scores();
  } else if (verb == "skip") {
    room.vote_skip(usrnum);
  } else if (verb == "hint") {
    room.hint(usrnum);
  } else if (verb == "repeat") {
    room.repeat(usrnum);
  } else if (verb == "category") {
    category_command(command.rest);
  } else if (verb == "suggest") {
    start_suggestion(command.rest);
  } else {
    review(verb, command.rest);
  }
  return 1;
}

short enter_room() {
  Game& g = *g_game;
  if (!g.texts.is_open()) return 0;  // nothing to show: noticed at start-up
  if (!g.service.available()) {
    say(g.texts.text(kMsgNoService));
    return 0;
  }
  if (!g.file) {
    say(g.texts.text(kMsgNoFile));
    return 0;
  }
  g.options = g.texts.options();
  g.room.set_options(g.options);
  g.callers[usrnum] = Caller{};
  usrptr->substt = kInRoom;
  g.room.tick(clock_ms());
  if (!g.room.join(usrnum, name_of_user())) {
    g.callers.erase(usrnum);
    return 0;
  }
  return 1;
}

short game_input() {
  if (g_game == nullptr) return 0;
  std::string typed = trim(input);
  switch (usrptr->substt) {
    case kEntered: return enter_room();
    case kPaging: paging(typed); return 1;
    case kSuggestCategory:
    case kSuggestQuestion:
    case kSuggestAnswer: suggesting(typed); return 1;
    default: return in_room(typed);
  }
}

void game_hangup() {
  if (g_game == nullptr) return;
  g_game->room.leave(usrnum);
  g_game->callers.erase(usrnum);
}

void game_shutdown() {
  if (g_game != nullptr) keep_pool(true);
  delete g_game;
  g_game = nullptr;
}

void open_game() {
  g_game = new Game;
  Game& g = *g_game;
  if (!g.texts.open("NV_TRGAM.MCV"))
    shocst("Trivia room", "NV_TRGAM.MCV cannot be read; the host log says why");
  g.options = g.texts.options();
  g.room.set_options(g.options);
  char path[1024];
  std::string error;
  nv_map_path("NV_TRGAM.ALS", path, sizeof path);
  if (!g.answers.open(path, &error)) shocst("Trivia room: an alias is skipped", error.c_str());
  g.room.set_judging(g.answers.aliases(), g.answers.pool());
  nv_map_path("NV_TRGAM.DB", path, sizeof path);
  g.file = GameFile::open(path, &error);
  if (!g.file) {
    shocst("Trivia room: the game's file cannot be opened", error.c_str());
    return;
  }
  // Its log is written back on the host's workers, not in a commit here.
  g.file->checkpoint_in_background(&nv_rtbackground);
  g.scores = std::make_unique<ScoreBook>(g.file.get());
  g.memory = std::make_unique<AskedMemory>(g.file.get());
  g.suggestions = std::make_unique<SuggestionBox>(g.file.get());
  finish_acceptances(g.suggestions.get(), pack_title, kSuggestedPoints);
  g.questions = std::make_unique<QuestionDraw>(&g.service, &g.pool, g.memory.get());
  g.pool_was_known = load_pool(g.file.get(), &g.pool) && g.pool.known();
  g.last_hrt = hrtval();
  rtkick(1, tick);
  g.publish_leaders();
}

}  // namespace

// SIGHUP: the texts and options of NV_TRGAM.MCV as the file now stands;
// the round in play goes on under the new options.
extern "C" __attribute__((visibility("default"))) void reload__NV_TRGAM(void) {
  if (g_game == nullptr) return;
  Game& g = *g_game;
  if (!g.texts.reopen("NV_TRGAM.MCV")) {
    shocst("Trivia room", "NV_TRGAM.MCV cannot be read; the texts in use stay (the host log says why)");
    return;
  }
  g.options = g.texts.options();
  g.room.set_options(g.options);
}

extern "C" __attribute__((visibility("default"))) void init__nv_trgam(void) {
  std::memset(&g_record, 0, sizeof(g_record));
  const char* name = gmdnam("NV_TRGAM.MDF");
  stzcpy(g_record.descrp, name[0] != 0 ? name : "Trivia Game", sizeof(g_record.descrp));
  g_record.input = game_input;
  g_record.hangup = game_hangup;
  g_record.shutdown = game_shutdown;
  register_module(&g_record);
  open_game();
}
