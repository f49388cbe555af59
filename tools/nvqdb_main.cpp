// nvqdb: create, fill, inspect and check question data files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>

#include "tools/nvqdb_file.h"

#include "tools/nvqdb_verbs.h"

namespace nvqdb {

namespace {

// Collects the verbs that register themselves before main starts, puts each on the command line
// and runs the one that was parsed. A verb's setup returns its routine, which main keeps beside
// the subcommand until parsing is over. Errors in the command line end in kUsage, whatever code
// the parser has for them.
std::vector<Verb>& registry() {
  // Built on first use, so a Registration in another file may run before this file's own statics
  // are set up.
  static std::vector<Verb> all;
  return all;
}

}  // namespace

Registration::Registration(const char* name, Setup setup) { registry().push_back(Verb{name, setup}); }

std::vector<Verb> verbs() {
  std::vector<Verb> all = registry();
  std::sort(all.begin(), all.end(), [](const Verb& a, const Verb& b) { return a.name < b.name; });
  return all;
}

}  // namespace nvqdb

int main(int argc, char** argv) {
  CLI::App app{
      "nvqdb: create, fill, inspect and check question data files.\n"
      "Texts are UTF-8 on the command line and code page 437 in the file."};
  app.set_version_flag("--version", std::string("nvqdb ") + NV_VERSION);
  // Zero is allowed so that a missing or unknown verb reaches the messages at the end.
  app.require_subcommand(0, 1);
  std::vector<std::pair<CLI::App*, nvqdb::Run>> runs;
  std::string names;
  for (const nvqdb::Verb& v : nvqdb::verbs()) {
    nvqdb::Run run = v.setup(app);
    // setup must have added a subcommand of exactly this name, or the lookup throws.
    runs.emplace_back(app.get_subcommand(v.name), std::move(run));
    names += (names.empty() ? "" : ", ") + v.name;
  }
  // Subcommands inherit this setting when they are added, so it has to come after the loop.
  app.allow_extras();  // the verbs keep refusing theirs
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return nvqdb::kUsage;
  }
  for (auto& [sub, run] : runs)
    if (sub->parsed()) return run();
  // No verb: name the word that stood where one belongs.
  std::vector<std::string> rest = app.remaining();
  if (rest.empty()) {
    nvqdb::error("a verb is required (" + names + "); --help lists them");
  } else if (!rest.front().empty() && rest.front()[0] == '-') {
    nvqdb::error("unknown option " + rest.front());
  } else {
    nvqdb::error("unknown verb \"" + rest.front() + "\" (the verbs: " + names + ")");
  }
  return nvqdb::kUsage;
}
