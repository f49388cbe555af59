// The random source: one process-wide 32-bit Mersenne Twister.
#include "triviant/service/nv_rnd.h"

#include <random>

#include "host/clock.h"
#include "host/modules.h"

namespace {

// Hands out one engine, built on first use, which both constructors seed and draw() advances;
// creating another NV_Rnd therefore restarts the sequence for those already there.
std::mt19937& generator() {
  static std::mt19937 engine;
  return engine;
}

}  // namespace

NV_Rnd::NV_Rnd() {
  uint32_t seed = static_cast<uint32_t>(today()) << 16;
  seed ^= static_cast<uint32_t>(now());
  seed ^= hrtval();
  generator().seed(seed);
}

NV_Rnd::NV_Rnd(uint32_t seed) { generator().seed(seed); }

uint32_t NV_Rnd::draw() { return static_cast<uint32_t>(generator()()); }
