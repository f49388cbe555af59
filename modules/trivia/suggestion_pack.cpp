// Writing accepted suggestions as a pack, with nvqdb's pack writer.
#include "modules/trivia/suggestion_pack.h"

#include <cstdio>

#include "formats/module_database.h"
#include "formats/pack_writer.h"
#include "host/files.h"
#include "host/messages.h"

namespace trivia {

bool write_suggestion_pack(const std::vector<Suggestion>& suggestions, const std::string& title, int points,
                           std::string* file, std::string* why) {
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

  nvqdb::PackHeader header;
  header.title = title.substr(0, 59);
  header.category = suggestions.front().category.substr(0, 23);
  header.summary = "Questions that callers suggested in the trivia room";
  std::vector<nvqdb::StoredQuestion> questions;
  for (const Suggestion& s : suggestions) {
    nvqdb::StoredQuestion q;
    q.where = "suggestion " + std::to_string(s.id);
    q.text = s.question.substr(0, 399);
    q.answer = s.answer.substr(0, 79);
    q.points = points;
    questions.push_back(q);
  }
  for (int64_t n = suggestions.front().id; n < suggestions.front().id + 1000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "SG%06lld.QDB", static_cast<long long>(n % 1000000));
    char mapped[1024];
    nv_map_path((folder + name).c_str(), mapped, sizeof mapped);
    if (nv_access(mapped, 0) == 0) continue;
    *file = folder + name;
    return nvqdb::write_pack(mapped, header, questions, why);
  }
  *why = "no free pack name";
  return false;
}

}  // namespace trivia
