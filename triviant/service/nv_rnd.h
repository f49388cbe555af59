// NV_Rnd: the source of random numbers of the question service.
//
// Every NV_Rnd draws from one process-wide generator, so the draws of all
// of them interleave in one sequence; each construction seeds it again. The
// values cover 32 bits, so a draw reduced with a remainder reaches every
// question of even the largest category. Callers use the whole value.
#ifndef TRIVIANT_SERVICE_NV_RND_H_
#define TRIVIANT_SERVICE_NV_RND_H_

#include <cstdint>

class NV_Rnd {
 public:
  // Seeds the generator from the host's clock (date, time of day and its
  // high-resolution timer).
  NV_Rnd();
  // Seeds the generator with seed: the same seed gives the same sequence.
  explicit NV_Rnd(uint32_t seed);

  // The generator's next value, from 0 to 2^32 - 1.
  uint32_t draw();
};

#endif  // TRIVIANT_SERVICE_NV_RND_H_
