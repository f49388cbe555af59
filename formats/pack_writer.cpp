// Writing a question pack through the store, all or nothing.
#include "formats/pack_writer.h"

#include <filesystem>

#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"
#include "formats/qdb_append.h"

namespace nvqdb {

bool write_pack(const std::string& path, const PackHeader& header, const std::vector<StoredQuestion>& questions,
                std::string* why) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    *why = "exists; a pack never overwrites a file";
    return false;
  }
  if (!create_question_file(path.c_str(), header.title.c_str(), header.category.c_str(), header.summary.c_str(),
                            header.details.c_str(), header.extra1.c_str(), header.extra2.c_str())) {
    *why = "cannot be created";
    return false;
  }
  bool ok;
  {
    NV_CrQDB db(path.c_str());
    ok = append_questions(&db, questions, why);
  }
  if (!ok) std::filesystem::remove(path, ec);
  return ok;
}

}  // namespace nvqdb
