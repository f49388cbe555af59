// Where the module keeps its question database.
//
// At its delayed open the module takes option 6 of its message file
// NV_TRVNT.MCV (the question directory, a DOS or Unix path), trimmed of
// white space on the right and in upper case, drops one trailing
// backslash, and opens NV_TRQDB.DAT in that directory when the runtime
// finds it; with the option empty, NV_TRQDB.DAT in the host directory.
// A tool that writes the database the module reads must build the path
// the same way, through the same runtime.
#ifndef NV_FORMATS_MODULE_DATABASE_H_
#define NV_FORMATS_MODULE_DATABASE_H_

#include <string>

namespace nvqdb {

// With the runtime started on the host directory (and the drive roots that
// nvhost has): the module's question database as a DOS path,
// "NV_TRQDB.DAT" or "DIR\NV_TRQDB.DAT"; *directory is option 6 as the
// module holds it (empty for the host directory). A missing message file
// gives the host directory, as for the module. Returns false with the
// reason when the message file cannot be read, or when option 6 names a
// directory that does not exist (or a drive without a root, or a path
// longer than the module holds).
bool module_database(std::string* dos_path, std::string* directory, std::string* why);

}  // namespace nvqdb

#endif  // NV_FORMATS_MODULE_DATABASE_H_
