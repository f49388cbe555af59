// The shared host of the fuzz targets that read files through the runtime.
#include "fuzz/fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/host.h"
#include "runtime/dfa_control.h"

namespace nvfuzz {

namespace {

// Never destroyed at exit: the runtime's own state may be gone by then.
ScriptedHost* instance = nullptr;
int inputs = 0;
int generations = 0;
void (*reset_routine)() = nullptr;

// At exit only the host directory goes.
void remove_directory() {
  if (instance != nullptr) std::filesystem::remove_all(instance->dir());
}

}  // namespace

ScriptedHost& host() {
  if (!instance) {
    ++generations;
    HostOptions options;
    options.load_module = false;
    instance = new ScriptedHost(options);
    if (!instance->start()) {
      fprintf(stderr, "fuzz host: %s\n", instance->error().c_str());
      abort();
    }
    // What a target writes need not survive a crash of the machine.
    nvrt::dfa_set_durable(false);
    curusr(instance->connect());
    static const bool registered = (atexit(remove_directory), true);
    (void)registered;
  }
  return *instance;
}

void next_input() {
  if (instance && ++inputs % 2000 == 0) {
    if (reset_routine != nullptr) reset_routine();
    delete instance;
    instance = nullptr;
  }
}

int generation() {
  host();
  return generations;
}

void before_reset(void (*routine)()) { reset_routine = routine; }

void put_file(std::string_view relative, const uint8_t* data, size_t size) {
  host().write_file(relative, as_text(data, size));
}

}  // namespace nvfuzz
