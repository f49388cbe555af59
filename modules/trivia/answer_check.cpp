// The trivia game's answer check: folding, words, numbers and typos.
#include "modules/trivia/answer_check.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace trivia {

namespace {

// What a code page 437 byte from 128 up folds to: its letters, or null for
// a byte that separates words (symbols, box drawing, blanks).
const char* const kHigh[128] = {
    "c",     "u",     "e",     "a",     "a",     "a",     "a",     "c",      // 80 Ç ü é â ä à å ç
    "e",     "e",     "e",     "i",     "i",     "i",     "a",     "a",      // 88 ê ë è ï î ì Ä Å
    "e",     "ae",    "ae",    "o",     "o",     "o",     "u",     "u",      // 90 É æ Æ ô ö ò û ù
    "y",     "o",     "u",     nullptr, nullptr, nullptr, nullptr, "f",      // 98 ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "a",     "i",     "o",     "u",     "n",     "n",     nullptr, nullptr,  // A0 á í ó ú ñ Ñ ª º
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B0 box drawing
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "\xe0",  "ss",    "\xe2",  "\xe3",  "\xe4",  "\xe5",  "\xe6",  "\xe7",   // E0 α ß Γ π Σ σ µ τ
    "\xe8",  "\xe9",  "\xea",  "\xeb",  nullptr, "\xed",  "\xee",  nullptr,  // E8 Φ Θ Ω δ ∞ φ ε ∩
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // F0 symbols
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

bool digit(char c) { return c >= '0' && c <= '9'; }

// The words of an answer: runs of folded letters and runs of digits ("11th"
// is "11" and "th"). *placeholder is set when the text holds "?".
std::vector<std::string> words_of(std::string_view text, bool* placeholder) {
  std::vector<std::string> words;
  std::string word;
  bool in_digits = false;
  auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (unsigned char c : text) {
    if (c == '?') *placeholder = true;
    const char* fold = nullptr;
    char one[2] = {0, 0};
    if (c >= 'a' && c <= 'z') {
      one[0] = static_cast<char>(c);
      fold = one;
    } else if (c >= 'A' && c <= 'Z') {
      one[0] = static_cast<char>(c + 32);
      fold = one;
    } else if (digit(static_cast<char>(c))) {
      one[0] = static_cast<char>(c);
      fold = one;
    } else if (c >= 128) {
      fold = kHigh[c - 128];
    }
    if (fold == nullptr) {
      flush();
      continue;
    }
    bool d = digit(fold[0]);
    if (!word.empty() && d != in_digits) flush();
    in_digits = d;
    word += fold;
  }
  flush();
  return words;
}

bool is_article(const std::string& w) { return w == "the" || w == "a" || w == "an"; }

const char* const kUnits[20] = {"zero",    "one",     "two",       "three",    "four",
                                "five",    "six",     "seven",     "eight",    "nine",
                                "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kUnitOrdinals[20] = {"zeroth",    "first",     "second",      "third",      "fourth",
                                       "fifth",     "sixth",     "seventh",     "eighth",     "ninth",
                                       "tenth",     "eleventh",  "twelfth",     "thirteenth", "fourteenth",
                                       "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
const char* const kTens[10] = {nullptr, nullptr, "twenty",  "thirty", "forty",
                               "fifty", "sixty", "seventy", "eighty", "ninety"};
const char* const kTenOrdinals[10] = {nullptr,    nullptr,    "twentieth",  "thirtieth", "fortieth",
                                      "fiftieth", "sixtieth", "seventieth", "eightieth", "ninetieth"};

// The value of a number word below 20 or a tens word: *ordinal tells which
// form it was. -1 when the word is neither.
int unit_value(const std::string& w, bool* ordinal) {
  for (int i = 0; i < 20; ++i) {
    if (w == kUnits[i]) return *ordinal = false, i;
    if (w == kUnitOrdinals[i]) return *ordinal = true, i;
  }
  return -1;
}
int tens_value(const std::string& w, bool* ordinal) {
  for (int i = 2; i < 10; ++i) {
    if (w == kTens[i]) return *ordinal = false, i * 10;
    if (w == kTenOrdinals[i]) return *ordinal = true, i * 10;
  }
  return -1;
}

const char* ordinal_suffix(int n) {
  if (n % 100 >= 11 && n % 100 <= 13) return "th";
  switch (n % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

// Reads a number written in words at words[i]; on success returns how many
// words it took and sets *value and *ordinal; 0 when none starts there.
size_t number_at(const std::vector<std::string>& words, size_t i, int* value, bool* ordinal) {
  const size_t n = words.size();
  auto hundred = [&](size_t at) -> int {
    if (at >= n) return 0;
    if (words[at] == "hundred") return *ordinal = false, 1;
    if (words[at] == "hundredth") return *ordinal = true, 1;
    return 0;
  };
  if ((words[i] == "one" || words[i] == "a") && hundred(i + 1)) return *value = 100, 2;
  if (hundred(i)) return *value = 100, 1;
  int t = tens_value(words[i], ordinal);
  if (t > 0) {
    bool unit_ordinal = false;
    int u = i + 1 < n ? unit_value(words[i + 1], &unit_ordinal) : -1;
    if (!*ordinal && u >= 1 && u <= 9) {
      *ordinal = unit_ordinal;
      *value = t + u;
      return 2;
    }
    *value = t;
    return 1;
  }
  int u = unit_value(words[i], ordinal);
  if (u < 0) return 0;
  *value = u;
  return 1;
}

// Optimal string alignment distance of a and b, or limit + 1 when it is
// larger than limit (only a band of width 2 * limit + 1 is computed).
int edit_distance(std::string_view a, std::string_view b, int limit) {
  const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
  if (std::abs(la - lb) > limit) return limit + 1;
  if (limit == 0) return a == b ? 0 : 1;
  const int kBig = limit + 1;
  std::vector<int> prev2(lb + 1, kBig), prev(lb + 1, kBig), cur(lb + 1, kBig);
  for (int j = 0; j <= std::min(lb, limit); ++j) prev[j] = j;
  for (int i = 1; i <= la; ++i) {
    std::fill(cur.begin(), cur.end(), kBig);
    if (i <= limit) cur[0] = i;
    int best = kBig;
    for (int j = std::max(1, i - limit); j <= std::min(lb, i + limit); ++j) {
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int v = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, prev2[j - 2] + 1);
      cur[j] = std::min(v, kBig);
      best = std::min(best, cur[j]);
    }
    if (best > limit) return kBig;
    std::swap(prev2, prev);
    std::swap(prev, cur);
  }
  return std::min(prev[lb], kBig);
}

AnswerForm form_of(std::string_view answer, bool* placeholder) {
  std::vector<std::string> words = words_of(answer, placeholder);
  if (words.size() >= 2 && is_article(words[0]) && !(words.size() == 2 && is_article(words[1])))
    words.erase(words.begin());
  AnswerForm form;
  for (size_t i = 0; i < words.size();) {
    int value = 0;
    bool ordinal = false;
    size_t took = digit(words[i][0]) ? 0 : number_at(words, i, &value, &ordinal);
    if (took == 0) {
      if (digit(words[i][0])) form.numbers.push_back(words[i]);
      else form.letters += words[i];
      ++i;
      continue;
    }
    form.numbers.push_back(std::to_string(value));
    if (ordinal) form.letters += ordinal_suffix(value);
    i += took;
  }
  return form;
}

}  // namespace

AnswerForm answer_form(std::string_view answer) {
  bool placeholder = false;
  return form_of(answer, &placeholder);
}

int allowed_edits(size_t length) {
  if (length <= 4) return 0;
  if (length <= 8) return 1;
  return 2;
}

AnswerKey::AnswerKey(std::string_view right) {
  bool placeholder = false;
  form_ = form_of(right, &placeholder);
  usable_ = !placeholder && !form_.empty();
  edits_ = allowed_edits(form_.letters.size());
}

bool AnswerKey::accepts(std::string_view typed) const {
  if (!usable_) return false;
  bool placeholder = false;
  AnswerForm t = form_of(typed, &placeholder);
  if (t.empty() || t.numbers != form_.numbers) return false;
  return edit_distance(t.letters, form_.letters, edits_) <= edits_;
}

bool answer_matches(std::string_view typed, std::string_view right) {
  return AnswerKey(right).accepts(typed);
}

}  // namespace trivia
