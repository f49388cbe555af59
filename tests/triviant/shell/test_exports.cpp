// The module library shows other modules exactly its plain-named exports
// and DebugLog; everything else stays hidden.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The defined dynamic symbols of a shared library, as nm reports them.
std::set<std::string> defined_dynamic_symbols(const std::string& library) {
  std::set<std::string> names;
  std::string command = "nm -D --defined-only '" + library + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[512];
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(ModuleExports, ExactlyTheDocumentedSymbols) {
  const std::set<std::string> expected = {
      "init__nv_trvnt",
      "reload__NV_TRVNT",
      "NV_trvnt_get_num_questions",
      "NV_trvnt_get_question",
      "NV_trvnt_get_random_question",
      "NV_trvnt_category_exists",
      "NV_trvnt_get_next_category",
      "NV_trvnt_active",
      "NV_trvnt_get_version",
      "NV_trvnt_get_copyright",
      "NV_trvnt_old_get_question",
      "_Z8DebugLogPKcz",
  };
  EXPECT_EQ(defined_dynamic_symbols(NV_BUILD_DIR "/lib/libnv_trvnt.so"), expected);
}

}  // namespace
