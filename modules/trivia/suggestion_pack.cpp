// Writing accepted suggestions as a pack, with nvqdb's pack writer.
#include "modules/trivia/suggestion_pack.h"

#include <cstdio>
#include <map>

#include "formats/convert.h"
#include "formats/module_database.h"
#include "formats/new_file.h"
#include "formats/pack_writer.h"
#include "host/files.h"
#include "host/messages.h"
#include "host/notices.h"

namespace trivia {

namespace {

std::string numbers_of(const std::vector<Suggestion>& suggestions) {
  std::string numbers;
  for (const Suggestion& s : suggestions) numbers += (numbers.empty() ? "" : ", ") + std::to_string(s.id);
  return numbers;
}

std::string mapped(const std::string& file) {
  char path[1024];
  nv_map_path(file.c_str(), path, sizeof path);
  return path;
}

// The pack of the suggestions, built whole in made's temporary file.
bool build(nvqdb::NewFile* made, const std::vector<Suggestion>& suggestions, const PackTitle& title,
           int points, std::string* why) {
  nvqdb::PackHeader header;
  header.title = title(numbers_of(suggestions)).substr(0, nvqdb::kTitleChars);
  header.category = suggestions.front().category.substr(0, nvqdb::kCategoryChars);
  header.summary = "Questions that callers suggested in the trivia room";
  std::vector<nvqdb::StoredQuestion> questions;
  for (const Suggestion& s : suggestions) {
    nvqdb::StoredQuestion q;
    q.where = "suggestion " + std::to_string(s.id);
    q.text = s.question.substr(0, nvqdb::kQuestionChars);
    q.answer = s.answer.substr(0, nvqdb::kAnswerChars);
    q.points = points;
    questions.push_back(q);
  }
  return nvqdb::build_pack(made, header, questions, why);
}

// Puts a built pack in place and marks its suggestions accepted; false
// (the suggestions waiting again) when the name was taken meanwhile or the
// disk refused.
bool place(SuggestionBox* box, nvqdb::NewFile* made, const std::string& file, std::string* why) {
  if (!made->commit(why)) {
    // Still under its temporary name (the name taken meanwhile, the disk
    // refused): not placed. Otherwise in place, only its directory could
    // not be flushed.
    if (nv_access(made->temp_path().c_str(), 0) == 0 || nv_access(made->final_path().c_str(), 0) != 0) {
      box->finish_accepting(file, false);
      return false;
    }
  }
  if (!box->finish_accepting(file, true)) {
    *why = "the game's file refused the change";
    return false;
  }
  return true;
}

}  // namespace

bool accept_suggestions(SuggestionBox* box, const std::vector<Suggestion>& suggestions,
                        const PackTitle& title, int points, std::string* file, std::string* why) {
  if (suggestions.empty()) {
    *why = "no suggestions";
    return false;
  }
  std::string database, directory;
  // Reading the module's options opens and closes its message file, which
  // changes the selection: it is put back after.
  setmbk(nullptr);
  const bool found = nvqdb::module_database(&database, &directory, why);
  rstmbk();
  if (!found) return false;
  const size_t slash = database.rfind('\\');
  const std::string folder = slash == std::string::npos ? "" : database.substr(0, slash + 1);

  for (int64_t n = suggestions.front().id; n < suggestions.front().id + 1000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "SG%06lld.QDB", static_cast<long long>(n % 1000000));
    const std::string candidate = folder + name;
    if (nv_access(mapped(candidate).c_str(), 0) == 0 || box->names_pack(candidate)) continue;
    *file = candidate;
    nvqdb::NewFile made(mapped(candidate), false);
    if (!build(&made, suggestions, title, points, why)) return false;
    if (!box->mark_accepting(suggestions, candidate)) {
      *why = "the game's file refused the change";
      return false;
    }
    return place(box, &made, candidate, why);
  }
  *why = "no free pack name";
  return false;
}

int finish_acceptances(SuggestionBox* box, const PackTitle& title, int points) {
  std::map<std::string, std::vector<Suggestion>> packs;
  for (const Suggestion& s : box->accepting()) packs[s.pack].push_back(s);
  for (const auto& [file, suggestions] : packs) {
    const std::string path = mapped(file);
    std::string why;
    if (nv_access(path.c_str(), 0) == 0) {
      // The pack reached its place before the stop.
      box->finish_accepting(file, true);
      continue;
    }
    nvqdb::NewFile made(path, false);
    if (!build(&made, suggestions, title, points, &why) || !place(box, &made, file, &why)) {
      box->finish_accepting(file, false);
      shocst("Trivia room: an accepted pack could not be finished", (file + ": " + why).c_str());
    }
  }
  return static_cast<int>(packs.size());
}

}  // namespace trivia
