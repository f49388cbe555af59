// The SSH keys of a host directory: the host's own key and the public keys
// that accounts may log in with.
//
// The host key lives in SSH_HOST_ED25519_KEY of the host directory (an
// OpenSSH private key file, mode 0600). The first start makes it.
#ifndef NV_SERVER_SSH_KEYS_H_
#define NV_SERVER_SSH_KEYS_H_

#include <libssh/libssh.h>

#include <string>
#include <vector>

namespace nvhost {

// The host key of dir, made (ed25519) when there is none yet; *made tells
// which. Null with the reason in *error when the file cannot be read or
// written. The caller frees the key (ssh_key_free).
ssh_key load_host_key(const std::string& dir, bool* made, std::string* error);

// "SHA256:..." as ssh-keygen -l shows it; empty on failure.
std::string key_fingerprint(ssh_key key);

// Checks one line of an authorized_keys file ("ssh-ed25519 AAAA... me").
// True with the line as it is to be kept (type, base64, comment, single
// blanks) in *normalized; false with the reason.
bool parse_key_line(const std::string& line, std::string* normalized, std::string* error);

// True when key is one of the key lines (lines that do not parse are
// skipped).
bool key_listed(ssh_key key, const std::vector<std::string>& lines);

}  // namespace nvhost

#endif  // NV_SERVER_SSH_KEYS_H_
