// The host directory of nvhost's end-to-end tests and the fixture that
// runs nvhost on it: the question module and the trivia game, a database
// of one question, one pack, a sysop and two callers.
#ifndef NV_TESTS_SERVER_HOST_FIXTURE_H_
#define NV_TESTS_SERVER_HOST_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/server/host_process.h"

namespace hosttest {

namespace fs = std::filesystem;

extern const std::string kSysopPassword;
extern const std::string kCallerPassword;

std::string slurp(const fs::path& p);

// Writes base64 text (a browser's screenshot) decoded into path, making
// its folder.
void save_base64(const std::string& base64, const fs::path& path);

// Writes a question data file with its header and questions, through the
// store on a runtime of the test's own.
void write_question_file(const fs::path& dir, const char* name, const char* title, const char* category,
                         const std::vector<std::tuple<const char*, const char*, int>>& questions);

class NvHost : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void add_user(const std::string& name, const std::string& password, bool sysop);
  // Starts nvhost on 127.0.0.1:0 with the extra arguments and waits for
  // the ready line in its log.
  void start_host(std::vector<std::string> extra = {}, const char* ready = "question service active");
  void log_in(TelnetClient* c, const std::string& name, const std::string& password);
  // Stops the host as an operator would and checks a clean exit.
  void stop_host();
  // The port of a listener the log names ("SSH listening on "), 0 when
  // the log has none.
  int logged_port(const std::string& what) const;

  fs::path dir;
  HostProcess host;
};

}  // namespace hosttest

#endif  // NV_TESTS_SERVER_HOST_FIXTURE_H_
