// A host for fuzz targets that read files through the runtime: one scripted
// host without the module, started at the first call and kept for the whole
// run, so that each input costs a file write and the reader's own work.
#ifndef NV_FUZZ_FUZZ_HOST_H_
#define NV_FUZZ_FUZZ_HOST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "tests/harness/scripted_host.h"

namespace nvfuzz {

// The host, started on first use with a sysop as the current user. Aborts
// (a fuzz run cannot go on) if the runtime does not start.
ScriptedHost& host();

// Called once at the start of each input. Every 2000 inputs a fresh host
// replaces the old one, since a host keeps every log line and notice it
// heard.
void next_input();

// Grows by one with every fresh host.
int generation();

// A routine run before a host is replaced, to drop what a target built on
// it (open data files, say).
void before_reset(void (*routine)());

// Replaces the file at a path relative to the host directory.
void put_file(std::string_view relative, const uint8_t* data, size_t size);

}  // namespace nvfuzz

#endif  // NV_FUZZ_FUZZ_HOST_H_
