// The host runtime started on a host directory, for the verbs that work on
// a host's files as the module does (import-main, categories): the store's
// file operations and the path mapping then act as in nvhost, and the
// runtime's log lines go to the error output as "nvqdb: host: ...".
#ifndef NV_TOOLS_HOST_RUNTIME_H_
#define NV_TOOLS_HOST_RUNTIME_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/nvrt.h"

namespace nvqdb {

// The drive roots of --drive LETTER=ROOT arguments, each root made an
// absolute host path. False, with the error printed, for a malformed one.
bool parse_drive_args(const std::vector<std::string>& args, std::map<char, std::string>* drives);

class HostRuntime : public nvrt::FrontEnd {
 public:
  HostRuntime() = default;
  HostRuntime(const HostRuntime&) = delete;
  HostRuntime& operator=(const HostRuntime&) = delete;
  // Shuts the runtime down when start succeeded.
  ~HostRuntime() override;

  // Starts the runtime on dir with the drive roots; false with the reason.
  bool start(const std::string& dir, const std::map<char, std::string>& drives, std::string* why);

  void send(int, std::string_view) override {}
  void log(std::string_view line) override;

 private:
  bool started_ = false;
};

}  // namespace nvqdb

#endif  // NV_TOOLS_HOST_RUNTIME_H_
