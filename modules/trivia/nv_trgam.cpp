// The trivia game for callers: a module of the host that asks the
// questions of the Triviant question service.
//
// A caller picks a category ("GENERAL" draws from all of them), gets a
// random question, types an answer, sees whether it was right (and the
// right answer when it was not), and collects the question's points. The
// score lasts for the visit.
//
// Substates: 0 just entered, 1 picking a category, 2 answering, 3 after an
// answer (Enter for the next question, C to change category, X to leave).
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "modules/trivia/answer_check.h"
#include "modules/trivia/question_service.h"

namespace {

using trivia::QuestionService;

enum Substate { kEntered = 0, kPicking = 1, kAnswering = 2, kAnswered = 3 };

struct Player {
  std::string category = "GENERAL";
  nv_trvnt_question question{};
  long score = 0;
  int asked = 0;
  int right = 0;
};

module_record g_record;
QuestionService g_service;
std::map<int, Player> g_players;

void say(const std::string& text) { prf("%s", text.c_str()); }

// A category name as shown: the stored blank (byte 255) as a blank.
std::string shown(std::string name) {
  for (char& c : name) {
    if (static_cast<unsigned char>(c) == 255) c = ' ';
  }
  return name;
}

std::string trim(const char* text) {
  std::string s(text);
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Text wrapped at blanks to lines of at most width characters.
std::string wrapped(const std::string& text, size_t width) {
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

size_t screen_width() {
  int w = usaptr != nullptr ? usaptr->scnwid : 0;
  return w >= 20 ? static_cast<size_t>(w - 1) : 79;
}

void show_categories() {
  std::vector<std::string> cats = g_service.categories();
  say("\n\x1b[1;37mCategories\x1b[0m\n");
  for (size_t i = 0; i < cats.size(); i++) {
    std::string n = std::to_string(i + 1);
    say(std::string(n.size() < 2 ? "   " : "  ") + "\x1b[1;33m" + n + "\x1b[0m  " + shown(cats[i]) +
        (i == 0 ? "  (any category)" : "") + "\n");
  }
  say("\nCategory (number or name, Enter for GENERAL, X to leave): ");
  usrptr->substt = kPicking;
}

void show_score(const Player& p) {
  say("\x1b[0;36mScore: \x1b[1;37m" + std::to_string(p.score) + "\x1b[0;36m points, " +
      std::to_string(p.right) + " of " + std::to_string(p.asked) + " right.\x1b[0m\n");
}

void ask(Player* p) {
  p->question = g_service.random_question(p->category);
  if (p->question.qnum == 0) {
    say("\nThere are no questions in " + shown(p->category) + " yet. Please pick another category.\n");
    show_categories();
    return;
  }
  const nv_trvnt_question& q = p->question;
  say("\n\x1b[1;36m" + shown(q.category) + "\x1b[0;36m, question " + std::to_string(q.qnum) + ", " +
      std::to_string(q.points) + (q.points == 1 ? " point" : " points") + "\x1b[0m\n");
  say("\x1b[1;37m" + wrapped(q.text, screen_width()) + "\x1b[0m");
  say("Your answer: ");
  usrptr->substt = kAnswering;
}

void check(Player* p, const std::string& typed) {
  const nv_trvnt_question& q = p->question;
  p->asked++;
  if (trivia::answer_matches(typed, q.answer)) {
    p->right++;
    p->score += q.points;
    say("\x1b[1;32mRight!\x1b[0m +" + std::to_string(q.points) + "\n");
  } else {
    say(std::string("\x1b[1;31m") + (typed.empty() ? "No answer." : "Sorry, that is not it.") +
        "\x1b[0m The answer is: \x1b[1;37m" + q.answer + "\x1b[0m\n");
  }
  show_score(*p);
  say("Enter for the next question, C to change category, X to leave: ");
  usrptr->substt = kAnswered;
}

void leave(const Player& p) {
  say("\nThanks for playing! ");
  show_score(p);
}

// A category the caller typed: its number in the list or its name.
bool pick(Player* p, const std::string& typed) {
  if (typed.empty()) {
    p->category = "GENERAL";
    return true;
  }
  std::vector<std::string> cats = g_service.categories();
  bool digits = typed.size() < 4;
  for (char c : typed) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    size_t k = std::stoul(typed);
    if (k < 1 || k > cats.size()) return false;
    p->category = cats[k - 1];
    return true;
  }
  if (!g_service.category_exists(typed)) return false;
  p->category = typed;
  return true;
}

short game_input() {
  Player& p = g_players[usrnum];
  std::string typed = trim(input);
  bool quit = sameas(typed.c_str(), "X") != 0;
  short stay = 1;
  switch (usrptr->substt) {
    case kEntered:
      p = Player{};
      if (!g_service.available()) {
        say("\nThe question service is not available right now. Please try again later.\n");
        stay = 0;
        break;
      }
      say("\n\x1b[1;35mTrivia!\x1b[0m Answer right and collect the points.\n");
      show_categories();
      break;
    case kPicking:
      if (quit) {
        leave(p);
        stay = 0;
      } else if (pick(&p, typed)) {
        ask(&p);
      } else {
        say("There is no category \"" + typed + "\".\n");
        say("Category (number or name, Enter for GENERAL, X to leave): ");
      }
      break;
    case kAnswering:
      check(&p, typed);
      break;
    default:
      if (quit) {
        leave(p);
        stay = 0;
      } else if (sameas(typed.c_str(), "C")) {
        show_categories();
      } else if (typed.empty()) {
        ask(&p);
      } else {
        say("Enter for the next question, C to change category, X to leave: ");
      }
      break;
  }
  outprf(usrnum);
  clrprf();
  if (stay == 0) g_players.erase(usrnum);
  return stay;
}

void game_hangup() { g_players.erase(usrnum); }

void game_shutdown() { g_players.clear(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) void init__nv_trgam(void) {
  std::memset(&g_record, 0, sizeof(g_record));
  const char* name = gmdnam("NV_TRGAM.MDF");
  stzcpy(g_record.descrp, name[0] != 0 ? name : "Trivia Game", sizeof(g_record.descrp));
  g_record.input = game_input;
  g_record.hangup = game_hangup;
  g_record.shutdown = game_shutdown;
  register_module(&g_record);
}
