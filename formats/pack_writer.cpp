// Writing a question pack through the store, all or nothing.
#include "formats/pack_writer.h"

#include <filesystem>

#include "formats/new_file.h"
#include "formats/qdb_append.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace nvqdb {

namespace {

using Fill = std::function<bool(QuestionAppender&, std::string* why)>;

Fill all_of(const std::vector<StoredQuestion>& questions) {
  return [&questions](QuestionAppender& appender, std::string* fault) {
    for (const StoredQuestion& q : questions)
      if (!appender.add(q, fault)) return false;
    return true;
  };
}

bool build(NewFile* made, const PackHeader& header, const Fill& fill, std::string* why) {
  if (!create_question_file(made->temp_path().c_str(), header.title.c_str(), header.category.c_str(),
                            header.summary.c_str(), header.details.c_str(), header.extra1.c_str(),
                            header.extra2.c_str())) {
    *why = "cannot be created";
    return false;
  }
  NV_CrQDB db(made->temp_path().c_str());
  QuestionAppender appender(&db);
  return appender.begin(why) && fill(appender, why) && appender.commit(why);
}

}  // namespace

bool write_pack(const std::string& path, const PackHeader& header,
                const std::vector<StoredQuestion>& questions, std::string* why) {
  return write_pack(path, header, all_of(questions), why);
}

bool build_pack(NewFile* made, const PackHeader& header, const std::vector<StoredQuestion>& questions,
                std::string* why) {
  return build(made, header, all_of(questions), why);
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
  return build(&made, header, fill, why) && made.commit(why);
}

}  // namespace nvqdb
