// The shared host of the fuzz targets that read files through the runtime.
#include "fuzz/fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/host.h"

namespace nvfuzz {

namespace {

std::unique_ptr<ScriptedHost> instance;
int inputs = 0;
int generations = 0;
void (*reset_routine)() = nullptr;

// At exit the targets' objects go before the host they were built on.
void shut_down() {
  if (reset_routine != nullptr) reset_routine();
  instance.reset();
}

}  // namespace

ScriptedHost& host() {
  if (!instance) {
    if (generations++ == 0) atexit(shut_down);
    HostOptions options;
    options.load_module = false;
    instance = std::make_unique<ScriptedHost>(options);
    if (!instance->start()) {
      fprintf(stderr, "fuzz host: %s\n", instance->error().c_str());
      abort();
    }
    curusr(instance->connect());
  }
  return *instance;
}

void next_input() {
  if (instance && ++inputs % 2000 == 0) {
    if (reset_routine != nullptr) reset_routine();
    instance.reset();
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
