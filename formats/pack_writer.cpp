// Writing a question pack through the store, all or nothing.
#include "formats/pack_writer.h"

#include <filesystem>

#include "formats/new_file.h"
#include "formats/qdb_append.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace nvqdb {

bool write_pack(const std::string& path, const PackHeader& header,
                const std::vector<StoredQuestion>& questions, std::string* why) {
  return write_pack(
      path, header,
      [&](QuestionAppender& appender, std::string* fault) {
        for (const StoredQuestion& q : questions)
          if (!appender.add(q, fault)) return false;
        return true;
      },
      why);
}

bool write_pack(const std::string& path, const PackHeader& header,
                const std::function<bool(QuestionAppender&, std::string* why)>& fill, std::string* why) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    *why = "exists; a pack never overwrites a file";
    return false;
  }
  // Built under a temporary name and renamed when whole: a killed run
  // leaves no pack, never a part of one.
  NewFile made(path, false);
  if (!create_question_file(made.temp_path().c_str(), header.title.c_str(), header.category.c_str(),
                            header.summary.c_str(), header.details.c_str(), header.extra1.c_str(),
                            header.extra2.c_str())) {
    *why = "cannot be created";
    return false;
  }
  bool ok;
  {
    NV_CrQDB db(made.temp_path().c_str());
    QuestionAppender appender(&db);
    ok = appender.begin(why) && fill(appender, why) && appender.commit(why);
  }
  return ok && made.commit(why);
}

}  // namespace nvqdb
