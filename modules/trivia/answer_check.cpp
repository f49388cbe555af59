// The trivia game's answer check: words, numbers, typos and the pool.
#include "modules/trivia/answer_check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "modules/trivia/answer_aliases.h"
#include "modules/trivia/answer_forms.h"
#include "modules/trivia/answer_pool.h"
#include "modules/trivia/cp437_letters.h"

namespace trivia {

namespace {

// Decides whether a typed answer counts as the right one. Text is cut into folded words and "#"
// numbers, rewritten so that spelled-out numbers, numerals, abbreviations and aliases take one
// form, then split by answer_form into glued letters, a list of numbers and the words that flip a
// meaning. AnswerKey does this once for the accepted forms of a stored answer, and judge does it
// for what was typed. An equal form is taken at once; a near one passes only if its numbers and
// flipping words agree and no other answer in the pool is as close.
bool is_number(const std::string& w) { return !w.empty() && w[0] == '#'; }

bool digit_at(std::string_view text, size_t i) {
  return i < text.size() && ascii_digit(static_cast<unsigned char>(text[i]));
}

// A number's value as written from text[*at] (a digit): digits, thousands
// separators between groups of three, a decimal part; leading zeros and the
// decimals' trailing zeros go. *at is moved past it.
std::string read_number(std::string_view text, size_t* at) {
  // Works on digits as text, so length is no limit and nothing is rounded: "1,000" gives "1000"
  // and "007.50" gives "7.5".
  size_t i = *at;
  std::string whole, fraction;
  while (digit_at(text, i)) whole += text[i++];
  // Separators count only after a first group of one to three digits, so "1234,567" stays two
  // numbers.
  if (whole.size() <= 3) {
    // Exactly three digits must follow the comma: "1,2345" is read as 1 and then 2345.
    while (i < text.size() && text[i] == ',' && digit_at(text, i + 1) && digit_at(text, i + 2) &&
           digit_at(text, i + 3) && !digit_at(text, i + 4)) {
      whole.append(text.substr(i + 1, 3));
      i += 4;
    }
  }
  // A point with no digit after it is left in the text as punctuation, as at the end of a
  // sentence.
  if (i < text.size() && text[i] == '.' && digit_at(text, i + 1)) {
    ++i;
    while (digit_at(text, i)) fraction += text[i++];
  }
  *at = i;
  size_t lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "0" : whole.substr(lead);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? whole : whole + "." + fraction;
}

// value (a number's digits, maybe with a point) times 10^zeros.
std::string shifted(const std::string& value, int zeros) {
  // Moves the point to the right digit by digit, filling with zeros once the decimals run out.
  // rewritten passes the value with its "#", which stays in front: "#2.5" with 6 zeros gives
  // "#2500000".
  std::string whole = value, fraction;
  size_t point = value.find('.');
  if (point != std::string::npos) whole = value.substr(0, point), fraction = value.substr(point + 1);
  while (zeros-- > 0) {
    whole += fraction.empty() ? '0' : fraction[0];
    if (!fraction.empty()) fraction.erase(0, 1);
  }
  size_t lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "0" : whole.substr(lead);
  return fraction.empty() ? whole : whole + "." + fraction;
}

bool ordinal_suffix(std::string_view s) { return s == "st" || s == "nd" || s == "rd" || s == "th"; }

// The raw words of a text: folded letters, "#value" numbers. A number's
// sign is a "-" with no letter or digit before it; an ordinal's suffix
// ("13th") goes with its number.
std::vector<std::string> raw_words(std::string_view text, bool* placeholder) {
  std::vector<std::string> words;
  std::string word;
  bool joined_initials = false;  // word is initials with points ("u.s")
  auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
    joined_initials = false;
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only raises the flag, and never clears it; the caller must set it to false first.
    if (c == '?') *placeholder = true;
    if (ascii_digit(c)) {
      flush();
      // In "1990-5" the "-" follows a digit and is a hyphen, so the words are "#1990" and "#5"; in
      // "-5" it is a sign and gives "#-5".
      const bool minus = i > 0 && text[i - 1] == '-' &&
                         (i < 2 || !cp437_letter_or_digit(static_cast<unsigned char>(text[i - 2])));
      std::string value = read_number(text, &i);
      // A zero drops its sign, so "-0" and "0" are the same word.
      words.push_back((minus && value != "0" ? "#-" : "#") + value);
      if (i + 1 < text.size()) {
        // Setting bit 0x20 puts capital letters into small ones, so "13TH" is read like "13th".
        const char a = static_cast<char>(text[i] | 0x20), b = static_cast<char>(text[i + 1] | 0x20);
        const char s[2] = {a, b};
        // The suffix must end there: in "5thousand" the "th" is followed by a letter, so the whole
        // word is kept for the scale step in rewritten.
        if (ordinal_suffix(std::string_view(s, 2)) &&
            !(i + 2 < text.size() && cp437_letter_or_digit(static_cast<unsigned char>(text[i + 2]))))
          i += 2;
      }
      continue;
    }
    const char* fold = cp437_fold(c);
    if (fold != nullptr) {
      word += fold;
      ++i;
      continue;
    }
    // "U.S.A.": a point between single letters keeps them one word.
    if (c == '.' && i + 1 < text.size() && (word.size() == 1 || joined_initials)) {
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      // The letter after the point must stand alone too. "U.S.A." becomes "usa", but in "J.Smith"
      // the "S" is followed by "m", so the words are "j" and "smith".
      const bool single =
          cp437_fold(next) != nullptr && !ascii_digit(next) &&
          (i + 2 >= text.size() || cp437_fold(static_cast<unsigned char>(text[i + 2])) == nullptr);
      if (single && (word.size() == 1 || joined_initials)) {
        joined_initials = true;
        ++i;
        continue;
      }
    }
    // Whatever has no fold ends the word; "&" and "%" then add a word of their own, so "R&B" and
    // "R and B" give the same three words.
    flush();
    if (c == '&') words.push_back("and");
    if (c == '%') words.push_back("percent");
    ++i;
  }
  flush();
  return words;
}

// Built once, on first use. Each short form has a single meaning whatever the context: "Main St"
// becomes "main saint", which does no harm while both sides go through the same table.
const std::unordered_map<std::string, std::string>& abbreviations() {
  static const std::unordered_map<std::string, std::string> table = {
      {"mt", "mount"},
      {"mtn", "mountain"},
      {"mts", "mountains"},
      {"st", "saint"},
      {"ste", "sainte"},
      {"dr", "doctor"},
      {"jr", "junior"},
      {"sr", "senior"},
      {"ft", "fort"},
      {"mr", "mister"},
      {"mrs", "missus"},
      {"prof", "professor"},
      {"gen", "general"},
      {"capt", "captain"},
      {"col", "colonel"},
      {"lt", "lieutenant"},
      {"sgt", "sergeant"},
      {"adm", "admiral"},
      {"gov", "governor"},
      {"pres", "president"},
      {"rev", "reverend"},
      {"bros", "brothers"},
      {"co", "company"},
      {"corp", "corporation"},
      {"inc", "incorporated"},
      {"ltd", "limited"},
      {"univ", "university"},
      {"vs", "versus"},
      {"ave", "avenue"},
      {"blvd", "boulevard"},
      {"rd", "road"},
      {"hwy", "highway"},
      {"natl", "national"},
      {"intl", "international"},
      {"dept", "department"},
      {"govt", "government"},
      {"assn", "association"},
      {"sq", "square"},
      {"isl", "island"},
      {"pt", "point"},
      {"pk", "park"},
      {"cpl", "corporal"},
      {"pvt", "private"},
      {"sen", "senator"},
      {"rep", "representative"},
      {"ln", "lane"},
  };
  return table;
}

// Words whose change flips what an answer means.
bool flips_meaning(const std::string& w) {
  // These words are needed because a typo allowance would bridge them: "northkorea" and
  // "southkorea" are two edits apart, and ten letters allow two. Only whole words are compared,
  // after the rewriting of numbers and abbreviations.
  static const char* const kWords[] = {
      "north",     "south",     "east",      "west",      "northern", "southern", "eastern",  "western",
      "northeast", "northwest", "southeast", "southwest", "upper",    "lower",    "left",     "right",
      "major",     "minor",     "inner",     "outer",     "high",     "low",      "higher",   "old",
      "new",       "older",     "younger",   "elder",     "young",    "big",      "small",    "little",
      "great",     "before",    "after",     "pre",       "post",     "early",    "late",     "max",
      "min",       "maximum",   "minimum",   "plus",      "minus",    "positive", "negative", "hot",
      "cold",      "male",      "female",    "man",       "woman",    "men",      "women",    "king",
      "queen",     "prince",    "princess",  "boy",       "girl",     "father",   "son",      "mother",
      "daughter",  "brother",   "sister",    "husband",   "wife",     "in",       "out",      "up",
      "down",      "over",      "under",     "top",       "bottom",   "front",    "back",     "open",
      "closed",    "light",     "dark",      "black",     "white",    "true",     "false",    "yes",
      "no",        "not",       "non",       "anti",      "un",       "first",    "last",
  };
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

// In the four tables below the index carries the value: the number itself for units, the tens
// digit for tens.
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

int unit_value(const std::string& w) {
  for (int i = 0; i < 20; ++i)
    if (w == kUnits[i] || w == kUnitOrdinals[i]) return i;
  return -1;
}
int tens_value(const std::string& w) {
  // Starts at 2 because the first two entries are null, and comparing a string with a null pointer
  // is undefined.
  for (int i = 2; i < 10; ++i)
    if (w == kTens[i] || w == kTenOrdinals[i]) return i * 10;
  return -1;
}
// Gives the power of ten of a scale word; 0 means the word is no scale, which callers test for.
int scale_zeros(const std::string& w) {
  if (w == "hundred" || w == "hundredth") return 2;
  if (w == "thousand" || w == "thousandth") return 3;
  if (w == "million" || w == "millionth") return 6;
  if (w == "billion" || w == "billionth") return 9;
  return 0;
}

// A number written in words at words[i] ("three hundred and sixty five",
// "a thousand", "twenty-first"): how many words it took (0: none) and its
// value.
size_t number_words_at(const std::vector<std::string>& w, size_t i, long long* value) {
  // part collects the group being read and total the groups closed by a thousand or more. "two
  // thousand twenty one" closes 2000 into total and leaves 21 in part.
  long long total = 0, part = 0;
  size_t j = i;
  bool any = false, after_scale = false;
  while (j < w.size()) {
    int v = unit_value(w[j]);
    if (v < 0) v = tens_value(w[j]);
    if (v >= 0) {
      // "twenty one" joins; "one two" is two numbers.
      if (any && part % 100 != 0 && !(part % 100 >= 20 && part % 10 == 0 && v < 10)) break;
      // By now the word is known to fit the group: after 20 a 1 makes 21, while "nineteen eighty
      // four" stops before "eighty" and becomes 19 and 84.
      part += v;
      any = true;
      after_scale = false;
      ++j;
      continue;
    }
    const int zeros = scale_zeros(w[j]);
    if (zeros > 0 && (any || j == i)) {
      long long mult = 1;
      for (int k = 0; k < zeros; ++k) mult *= 10;
      // "hundred" multiplies inside the group, so a larger scale can still follow: "two hundred
      // thousand" makes part 200, then adds 200000 to total. A scale with nothing before it counts
      // as one of its kind.
      if (zeros == 2) part = (part == 0 ? 1 : part) * 100;
      else total += (part == 0 ? 1 : part) * mult, part = 0;
      any = after_scale = true;
      ++j;
      continue;
    }
    // "a" means one only in front of a scale word; elsewhere it stays an article.
    if (w[j] == "a" && !any && j + 1 < w.size() && scale_zeros(w[j + 1]) > 0) {
      part = 1;
      any = true;
      ++j;
      continue;
    }
    // "and" is passed over only between a scale and a further number word: "hundred and one" is
    // 101, but "one and two" stays three words.
    if (w[j] == "and" && after_scale && j + 1 < w.size() &&
        (unit_value(w[j + 1]) >= 0 || tens_value(w[j + 1]) >= 0)) {
      ++j;
      continue;
    }
    break;
  }
  // value is left untouched when no number was found.
  if (!any) return 0;
  *value = total + part;
  return j - i;
}

// C, D and M are not taken as digits, so a word such as "mix" is never read as a numeral.
int roman_digit(char c) {
  switch (c) {
    case 'i': return 1;
    case 'v': return 5;
    case 'x': return 10;
    case 'l': return 50;
    default: return 0;
  }
}

// The value of a roman numeral of I, V, X and L written the usual way
// ("viii", "xiv"); 0 for any other word.
int roman_value(const std::string& w) {
  // The longest numeral below 90 is "lxxxviii" with eight letters. A lone "l" is refused, while
  // "i", "v" and "x" may stand alone.
  if (w.empty() || w.size() > 8 || w == "l") return 0;
  int value = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    const int d = roman_digit(w[i]);
    if (d == 0) return 0;
    const int next = i + 1 < w.size() ? roman_digit(w[i + 1]) : 0;
    // A digit before a larger one is subtracted: "xiv" is 10 - 1 + 5 = 14.
    value += d < next ? -d : d;
  }
  static const char* const kOnes[10] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
  static const char* const kTensR[9] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx"};
  // This range also keeps value / 10 inside the nine entries of kTensR.
  if (value <= 0 || value >= 90) return 0;
  // Writing the value back must give the same word. "iix" adds up to 10, whose numeral is "x", so
  // it is refused.
  return std::string(kTensR[value / 10]) + kOnes[value % 10] == w ? value : 0;
}

// The comparison word of a whole number: "#" and its digits.
std::string number_word(long long value) {
  std::string w = std::to_string(value);
  w.insert(w.begin(), '#');
  return w;
}

bool is_article(const std::string& w) { return w == "the" || w == "a" || w == "an"; }

// Numbers, abbreviations and numerals of the raw words.
std::vector<std::string> rewritten(const std::vector<std::string>& raw, bool abbreviated) {
  std::vector<std::string> out;
  const auto& abbr = abbreviations();
  for (size_t i = 0; i < raw.size();) {
    const std::string& w = raw[i];
    if (is_number(w)) {
      // "2.5 million", "3 thousand"
      std::string value = w;
      // Scale words after digits multiply in turn: "3 hundred thousand" goes from 3 to 300 to
      // 300000.
      ++i;
      while (i < raw.size() && scale_zeros(raw[i]) > 0) value = shifted(value, scale_zeros(raw[i++]));
      out.push_back(value);
      continue;
    }
    long long number = 0;
    if (size_t took = number_words_at(raw, i, &number)) {
      out.push_back(number_word(number));
      i += took;
      continue;
    }
    // A numeral counts only after a word that is not a number: "Henry VIII" gives "henry" and
    // "#8", while the "I" that opens "I Robot" stays a letter.
    if (!out.empty() && !is_number(out.back())) {
      if (int r = roman_value(w)) {
        out.push_back(number_word(r));
        ++i;
        continue;
      }
    }
    // With abbreviated set the table is not consulted, and short forms stay as they were written.
    auto a = abbreviated ? abbr.end() : abbr.find(w);
    out.push_back(a != abbr.end() ? a->second : w);
    ++i;
  }
  // "Henry the Eighth": a "the" between a word and a number goes.
  for (size_t i = 1; i + 1 < out.size(); ++i)
    if (out[i] == "the" && !is_number(out[i - 1]) && is_number(out[i + 1])) out.erase(out.begin() + i);
  return out;
}

std::vector<std::string> with_aliases(const std::vector<std::string>& words, const AnswerAliases* aliases) {
  // Without a list the words pass through unchanged. Otherwise the scan goes on behind each match
  // and never looks at the replacement again, so aliases do not chain and cannot loop.
  if (aliases == nullptr || aliases->empty()) return words;
  std::vector<std::string> out;
  for (size_t i = 0; i < words.size();) {
    size_t took = 0;
    if (const std::vector<std::string>* meaning = aliases->replace_at(words, i, &took)) {
      out.insert(out.end(), meaning->begin(), meaning->end());
      i += took;
    } else {
      out.push_back(words[i++]);
    }
  }
  return out;
}

void drop_article(std::vector<std::string>* words) {
  // An article that is the whole answer stays, and so does a pair of them such as "the the";
  // otherwise nothing meaningful would be left to compare.
  if (words->size() >= 2 && is_article((*words)[0]) && !(words->size() == 2 && is_article((*words)[1])))
    words->erase(words->begin());
}

}  // namespace

std::vector<std::string> comparison_words(std::string_view text, const AnswerAliases* aliases,
                                          bool* placeholder, bool abbreviated) {
  bool unused = false;
  std::vector<std::string> words =
      rewritten(raw_words(text, placeholder ? placeholder : &unused), abbreviated);
  // The article goes before the alias lookup, since the names in the list were stored without
  // theirs; the second pass covers one that a replacement puts in front.
  drop_article(&words);
  if (aliases != nullptr && !aliases->empty()) {
    words = with_aliases(words, aliases);
    drop_article(&words);
  }
  return words;
}

// Joins both halves into one text: "Apollo 11" has the letters "apollo" and the number "11",
// giving "apollo#11".
std::string AnswerForm::key() const {
  std::string k = letters;
  for (const std::string& n : numbers) k += "#" + n;
  return k;
}

AnswerForm answer_form(std::string_view answer, const AnswerAliases* aliases, bool abbreviated) {
  AnswerForm form;
  std::vector<std::string> flips;
  for (const std::string& w : comparison_words(answer, aliases, nullptr, abbreviated)) {
    if (is_number(w)) {
      form.numbers.push_back(w.substr(1));
      continue;
    }
    // Words are glued together, so "spider man" and "spiderman" are equal. Numbers are kept apart
    // so that no typo allowance can reach them.
    form.letters += w;
    if (flips_meaning(w)) flips.push_back(w);
  }
  // Sorted, so that the same flipping words in another order compare equal; the line breaks keep
  // neighbours from running together.
  std::sort(flips.begin(), flips.end());
  for (const std::string& f : flips) form.flips += f + "\n";
  return form;
}

int allowed_edits(size_t length) {
  // The length is that of a form's glued letters. Up to four letters must be exact, since one edit
  // there often makes another word, as with "mars" and "mark".
  if (length <= 4) return 0;
  if (length <= 8) return 1;
  return 2;
}

// Counts inserted, deleted, changed and swapped letters, but only as far as limit: any larger
// distance comes back as limit + 1, so callers can test only whether it is within reach.
int edit_distance(std::string_view a, std::string_view b, int limit) {
  const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
  // The difference in length is the least number of edits possible.
  if (std::abs(la - lb) > limit) return limit + 1;
  if (limit == 0) return a == b ? 0 : 1;
  const int kBig = limit + 1;
  // Three rows of at most 80 + 1 cells live on the stack; longer texts
  // are never within a typo's reach of a stored answer anyway.
  constexpr int kMax = 128;
  // A row needs lb + 1 cells, so b must stay below kMax; for longer texts only equality is told
  // apart.
  if (lb >= kMax) return a == b ? 0 : kBig;
  int rows[3][kMax];
  int *prev2 = rows[0], *prev = rows[1], *cur = rows[2];
  for (int j = 0; j <= lb; ++j) prev[j] = prev2[j] = j <= limit ? j : kBig;
  for (int i = 1; i <= la; ++i) {
    // The rows are reused, so old values must go; cells outside the band then read as out of
    // reach.
    for (int j = 0; j <= lb; ++j) cur[j] = kBig;
    if (i <= limit) cur[0] = i;
    int best = cur[0];
    // A cell more than limit away from the diagonal needs more than limit insertions or deletions.
    // With limit 1, row 3 covers only columns 2 to 4.
    for (int j = std::max(1, i - limit); j <= std::min(lb, i + limit); ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int v = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      // Two neighbouring letters swapped cost one edit instead of two: "recieve" is 1 away from
      // "receive". This is why the row before the last is kept.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, prev2[j - 2] + 1);
      cur[j] = std::min(v, kBig);
      best = std::min(best, cur[j]);
    }
    // Later rows build on this one and cannot come back under the limit.
    if (best > limit) return kBig;
    int* t = prev2;
    prev2 = prev;
    prev = cur;
    cur = t;
  }
  return std::min(prev[lb], kBig);
}

std::string Verdict::explain() const {
  switch (reason) {
    case kSame: return "an accepted form: " + form;
    case kTypo: return "a slip in " + form;
    case kNothing: return "nothing to compare";
    case kNumber: return "a number differs from " + form;
    case kFlip: return "a word that changes the meaning differs from " + form;
    case kOtherAnswer: return "another answer: " + other;
    case kCloserToOther: return "as close to another answer: " + other;
    case kFar: return "not close to " + form;
  }
  return "";
}

AnswerKey::AnswerKey(std::string_view field, const AnswerAliases* aliases, const AnswerPool* pool)
    : shown_(shown_answer(field)), aliases_(aliases), pool_(pool) {
  for (const std::string& text : accepted_forms(field)) {
    bool placeholder = false;
    // Called only for its placeholder flag, which answer_form does not pass on.
    comparison_words(text, aliases, &placeholder);
    AnswerForm f = answer_form(text, aliases);
    // A form with a "?" or with nothing to compare is left out; if none remains, judge takes no
    // answer at all.
    if (placeholder || f.empty()) continue;
    // The abbreviations as written count too ("MrSpock" for "Mr. Spock").
    AnswerForm as_written = answer_form(text, aliases, true);
    // edits and same must be worked out before f is moved into the list. "Mr. Spock" gives
    // "misterspock" with two edits, and as written "mrspock" with one.
    const int edits = allowed_edits(f.letters.size());
    const bool same = as_written.letters == f.letters;
    forms_.push_back(Form{text, std::move(f), edits});
    if (!same) forms_.push_back(Form{text, std::move(as_written), allowed_edits(as_written.letters.size())});
  }
}

// aliases_ and pool_ are used again here, so both objects must outlive the key.
Verdict AnswerKey::judge(std::string_view typed) const {
  Verdict v;
  if (forms_.empty()) return v;
  const AnswerForm t = answer_form(typed, aliases_);
  if (t.empty()) return v;
  // Gives a refusal a form to name when no closer one is found.
  v.form = forms_.front().text;
  for (const Form& f : forms_) {
    // All forms are tried for equality before any slip is considered, and the pool is not asked:
    // an accepted form counts even if it is also the answer to something else.
    if (f.form.letters == t.letters && f.form.numbers == t.numbers) {
      v.taken = true;
      v.reason = Verdict::kSame;
      v.form = f.text;
      return v;
    }
  }
  // The nearest form that a slip could have made this.
  const Form* best = nullptr;
  int best_distance = 0;
  v.reason = Verdict::kFar;
  for (const Form& f : forms_) {
    // The allowance comes from the stored form, not from the typed text.
    const int d = edit_distance(t.letters, f.form.letters, f.edits);
    if (d > f.edits) continue;
    // "Apollo 12" for "Apollo 11" has equal letters but is refused here; another form may still
    // fit, so the search goes on.
    if (t.numbers != f.form.numbers) {
      v.reason = Verdict::kNumber, v.form = f.text;
      continue;
    }
    if (t.flips != f.form.flips) {
      // A differing number outranks a flipped word as the reason given.
      if (v.reason != Verdict::kNumber) v.reason = Verdict::kFlip, v.form = f.text;
      continue;
    }
    // On equal distance the earlier form is kept.
    if (best == nullptr || d < best_distance) best = &f, best_distance = d;
  }
  if (best == nullptr) return v;
  v.form = best->text;
  if (pool_ != nullptr) {
    const std::string numbers = pool_numbers(t);
    bool crossed = false;
    pool_->near(t.letters, [&](const AnswerPool::Entry& e) {
      if (e.numbers != numbers) return true;
      // best_distance is the limit, so only entries at least as near as the right answer count. If
      // "Austria" is right and the pool offers "Australia", "Austrlia" is one edit from both and
      // is refused.
      const int d = e.letters == t.letters ? 0 : edit_distance(t.letters, e.letters, best_distance);
      if (d > best_distance) return true;
      // An entry that is itself an accepted form here is no rival.
      for (const Form& f : forms_)
        if (f.form.letters == e.letters && pool_numbers(f.form) == e.numbers) return true;
      crossed = true;
      v.reason = d == 0 ? Verdict::kOtherAnswer : Verdict::kCloserToOther;
      v.other = std::string(e.name);
      return d != 0;  // an exact one settles it
    });
    if (crossed) return v;
  }
  v.taken = true;
  v.reason = Verdict::kTypo;
  return v;
}

// Builds a key for this one call, so the stored answer is taken apart anew each time.
bool answer_matches(std::string_view typed, std::string_view right) {
  return AnswerKey(right).accepts(typed);
}

}  // namespace trivia
