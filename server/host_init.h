// nvhost init: a new host directory, ready for accounts and a first start.
//
// It holds afterwards
//   NVHOST.MCV     the board's name, rules and screens (server/board.h),
//                  from the data files or as the caller made it
//   NV_TRVNT.MCV   the question module's message file, from the data files
//   NV_TRGAM.MCV   the trivia game's message file, from the data files
//   BBSFSD.MDF     the descriptor of the host's form engine
//   NV_TRVNT.MDF   the question module's descriptor, naming libnv_trvnt.so
//   NV_TRGAM.MDF   the trivia game's descriptor, naming libnv_trgam.so
//   NV_TRQDB.DAT   an empty question database
//   NV_TRCAT.DB    the category list with its one default category GENERAL
// The descriptors name the libraries by absolute path, in the lib/ folder
// beside nvhost's own bin/; the data files come from share/triviant/ there
// (the build tree has the same shape as an installed one).
//
// A directory that holds any of these files, NV_TRGAM.DB, ACCOUNTS.JSON,
// NVHOST.LCK or SSH_HOST_ED25519_KEY (in any letter case) holds a host
// already and is refused with nothing changed. A missing directory is made
// (its parent must exist).
#ifndef NV_SERVER_HOST_INIT_H_
#define NV_SERVER_HOST_INIT_H_

#include <string>
#include <vector>

namespace nvhost {

struct InstallPaths {
  std::string lib_dir;   // the modules' libraries
  std::string data_dir;  // NVHOST.MCV, NV_TRVNT.MCV, NV_TRGAM.MCV, BBSFSD.MDF
};

// The folders beside the running program: /proc/self/exe's bin/../lib and
// bin/../share/triviant. Empty texts when the program cannot be found.
InstallPaths installed_paths();

// Prepares dir, with board_file as its NVHOST.MCV (empty: the shipped
// one); the names of the files made go to *made, in order. False with the
// reason (nothing of a host left behind) when it cannot.
bool init_host_dir(const std::string& dir, const InstallPaths& paths, const std::string& board_file,
                   std::vector<std::string>* made, std::string* error);

}  // namespace nvhost

#endif  // NV_SERVER_HOST_INIT_H_
