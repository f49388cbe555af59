// How long something lasts, as a caller is told it: "5 seconds",
// "1 minute", "2 hours". Rounded up to the unit shown; seconds below two
// minutes, minutes below two hours, hours beyond.
#ifndef NV_SERVER_DURATION_TEXT_H_
#define NV_SERVER_DURATION_TEXT_H_

#include <cstdint>
#include <string>

namespace nvhost {

std::string duration_text(int64_t ms);

}  // namespace nvhost

#endif  // NV_SERVER_DURATION_TEXT_H_
