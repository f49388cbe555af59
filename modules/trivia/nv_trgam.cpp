// The trivia game for callers: a module of the host that runs the trivia
// room on the questions of the Triviant question service.
//
// Every caller in the game is in the one room (room.h). A line is a
// command when it is not the answer to the question in play: help,
// players, scores, skip, category, suggest, leave, and for the sysop
// review, accept and reject. Anything else goes to the room as an answer
// or as chat. Scores, the memory of asked questions and the suggestions
// live in NV_TRGAM.DB in the host directory; options and texts come from
// NV_TRGAM.MCV. The room runs on a one-second host timer while anybody is
// in it, on the host's clock.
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

#include "host/host.h"
#include "modules/trivia/asked_memory.h"
#include "modules/trivia/category_pages.h"
#include "modules/trivia/game_file.h"
#include "modules/trivia/game_texts.h"
#include "modules/trivia/question_draw.h"
#include "modules/trivia/question_pool.h"
#include "modules/trivia/question_service.h"
#include "modules/trivia/room.h"
#include "modules/trivia/score_book.h"
#include "modules/trivia/suggestion_box.h"
#include "modules/trivia/suggestion_pack.h"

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

// Questions of the pool read per timer tick.
constexpr int kPoolStep = 2000;
// Points of a question that callers suggested.
constexpr int kSuggestedPoints = 10;

struct Caller {
  std::unique_ptr<CategoryPages> pages;
  Suggestion draft;
};

class Game : public RoomHost {
 public:
  Game() : pool(&service), room(this, &texts, GameOptions{}) {}

  void send(int channel, const std::string& text) override {
    clrprf();
    prf("%s", text.c_str());
    outprf(channel);
    clrprf();
  }
  nv_trvnt_question draw(const std::string& scope) override {
    pool.step(kPoolStep);
    if (!questions) return service.random_question(scope);
    return questions->draw(scope, {options.share_percent, options.redraws});
  }
  void record_win(const std::string& player, const std::string& category, int points, int streak) override {
    if (scores && !scores->record_win(player, category, month(), points, streak))
      shocst("Trivia room: a score was not kept", file->last_error().c_str());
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
  std::unique_ptr<GameFile> file;
  std::unique_ptr<ScoreBook> scores;
  std::unique_ptr<AskedMemory> memory;
  std::unique_ptr<SuggestionBox> suggestions;
  std::unique_ptr<QuestionDraw> questions;
  Room room;
  std::map<int, Caller> callers;
  bool ticking = false;
  uint32_t last_hrt = 0;
  int64_t clock_units = 0;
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

void tick();

void start_ticking() {
  if (g_game->ticking) return;
  g_game->ticking = true;
  rtkick(1, tick);
}

void tick() {
  if (g_game == nullptr) return;
  g_game->pool.step(kPoolStep);
  g_game->room.tick(clock_ms());
  g_game->ticking = false;
  if (!g_game->room.empty()) start_ticking();
}

std::string points_text(long n) { return g_game->texts.counted(n, kMsgPoint, kMsgPoints); }

void show_scores() {
  Game& g = *g_game;
  GameTexts& t = g.texts;
  const std::string month = Game::month();
  std::string out;
  for (int pass = 0; pass < 2; ++pass) {
    out += pass == 0 ? t.text(kMsgTopAllTime) : t.text(kMsgTopMonth, month);
    std::vector<Ranked> top = g.scores->top_ten(pass == 0 ? "" : month);
    if (top.empty()) out += t.text(kMsgNobodyYet);
    for (size_t i = 0; i < top.size(); ++i)
      out += t.text(kMsgRanked, static_cast<int>(i + 1), top[i].name,
                    points_text(static_cast<long>(top[i].points)),
                    t.counted(static_cast<long>(top[i].right), kMsgRightAnswer, kMsgRightAnswers));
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
      if (category.size() > 23) {
        say(t.text(kMsgSuggestRefused, std::string("a category has at most 23 characters")) +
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
      c.draft.question = typed;
      say(t.text(kMsgSuggestAnswer));
      usrptr->substt = kSuggestAnswer;
      return;
    default: {
      if (typed.empty()) {
        say(t.text(kMsgSuggestAnswer));
        return;
      }
      if (typed.size() > 79 || !AnswerKey(typed).usable()) {
        say(t.text(kMsgSuggestRefused,
                   std::string("an answer has at most 79 characters, with letters or digits "
                               "that this board can show")) +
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

// A line in the room: a command, unless it answers the question in play.
short in_room(const std::string& typed) {
  Room& room = g_game->room;
  std::string verb, rest;
  if (!room.would_win(typed)) {
    size_t gap = typed.find(' ');
    verb = typed.substr(0, gap);
    rest = gap == std::string::npos ? "" : trim(typed.substr(gap + 1).c_str());
    if (!verb.empty() && verb[0] == '/') verb.erase(0, 1);
    for (char& c : verb) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  if (verb == "leave") {
    long visit = 0;
    auto seat = room.seats().find(usrnum);
    if (seat != room.seats().end()) visit = seat->second.visit_points;
    say(g_game->texts.text(kMsgGoodbye, points_text(visit)));
    room.leave(usrnum);
    g_game->callers.erase(usrnum);
    return 0;
  }
  if (verb == "help") {
    say(g_game->texts.text(kMsgHelp));
  } else if (verb == "players") {
    show_players();
  } else if (verb == "scores") {
    show_scores();
  } else if (verb == "skip") {
    room.vote_skip(usrnum);
  } else if (verb == "category") {
    category_command(rest);
  } else if (verb == "suggest") {
    g_game->callers[usrnum].draft = Suggestion{};
    say(g_game->texts.text(kMsgSuggestCategory));
    usrptr->substt = kSuggestCategory;
  } else if (verb == "review" || verb == "accept" || verb == "reject") {
    review(verb, rest);
  } else {
    room.tick(clock_ms());
    room.say(usrnum, typed);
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
  g.room.join(usrnum, name_of_user(), usaptr->scnwid);
  start_ticking();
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
  nv_map_path("NV_TRGAM.DB", path, sizeof path);
  std::string error;
  g.file = GameFile::open(path, &error);
  if (!g.file) {
    shocst("Trivia room: the game's file cannot be opened", error.c_str());
    return;
  }
  g.scores = std::make_unique<ScoreBook>(g.file.get());
  g.memory = std::make_unique<AskedMemory>(g.file.get());
  g.suggestions = std::make_unique<SuggestionBox>(g.file.get());
  finish_acceptances(g.suggestions.get(), pack_title, kSuggestedPoints);
  g.questions = std::make_unique<QuestionDraw>(&g.service, &g.pool, g.memory.get());
  g.last_hrt = hrtval();
}

}  // namespace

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
