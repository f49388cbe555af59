// Operator lines: notices and errors of nvhost on standard error, each with
// a local time stamp ("2026-12-22 12:00:00 text").
#ifndef NV_SERVER_OPLOG_H_
#define NV_SERVER_OPLOG_H_

#include <string_view>

namespace nvhost {

void oplog(std::string_view text);

}  // namespace nvhost

#endif  // NV_SERVER_OPLOG_H_
