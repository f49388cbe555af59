// The host key file and the authorized key lines, through libssh's pki.
#include "server/ssh_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "server/private_file.h"

namespace nvhost {

namespace {

constexpr const char* kHostKeyFile = "SSH_HOST_ED25519_KEY";

}  // namespace

ssh_key load_host_key(const std::string& dir, bool* made, std::string* error) {
  std::string path = dir + "/" + kHostKeyFile;
  *made = false;
  ssh_key key = nullptr;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
      *error = path + " is not a private key that can be read";
      return nullptr;
    }
    return key;
  }
  if (errno != ENOENT) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) {
    *error = "cannot make an ed25519 host key";
    return nullptr;
  }
  char* text = nullptr;
  if (ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &text) != SSH_OK) {
    ssh_key_free(key);
    *error = "cannot write the host key";
    return nullptr;
  }
  std::string body(text);
  std::memset(text, 0, body.size());
  ssh_string_free_char(text);
  bool ok = write_private_file(path, body, error);
  std::fill(body.begin(), body.end(), '\0');
  if (!ok) {
    ssh_key_free(key);
    return nullptr;
  }
  *made = true;
  return key;
}

std::string key_fingerprint(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t len = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != 0) return {};
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
  ssh_clean_pubkey_hash(&hash);
  if (text == nullptr) return {};
  std::string out(text);
  ssh_string_free_char(text);
  return out;
}

namespace {

// Splits a key line into type, base64 and comment; false when the first
// two are missing.
bool split_key_line(const std::string& line, std::string* type, std::string* b64, std::string* comment) {
  std::istringstream in(line);
  if (!(in >> *type >> *b64)) return false;
  std::string word;
  comment->clear();
  while (in >> word) *comment += (comment->empty() ? "" : " ") + word;
  return true;
}

ssh_key import_line(const std::string& line) {
  std::string type, b64, comment;
  if (!split_key_line(line, &type, &b64, &comment)) return nullptr;
  enum ssh_keytypes_e kind = ssh_key_type_from_name(type.c_str());
  if (kind == SSH_KEYTYPE_UNKNOWN) return nullptr;
  ssh_key key = nullptr;
  if (ssh_pki_import_pubkey_base64(b64.c_str(), kind, &key) != SSH_OK) return nullptr;
  return key;
}

}  // namespace

bool parse_key_line(const std::string& line, std::string* normalized, std::string* error) {
  std::string type, b64, comment;
  if (!split_key_line(line, &type, &b64, &comment)) {
    *error = "a key line holds the key's type and its base64 text (as in id_ed25519.pub)";
    return false;
  }
  if (ssh_key_type_from_name(type.c_str()) == SSH_KEYTYPE_UNKNOWN) {
    *error = "\"" + type + "\" is not a key type";
    return false;
  }
  ssh_key key = import_line(line);
  if (key == nullptr) {
    *error = "the key text is not a " + type + " public key";
    return false;
  }
  ssh_key_free(key);
  *normalized = type + " " + b64 + (comment.empty() ? "" : " " + comment);
  return true;
}

bool key_listed(ssh_key key, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    ssh_key k = import_line(line);
    if (k == nullptr) continue;
    bool same = ssh_key_cmp(k, key, SSH_KEY_CMP_PUBLIC) == 0;
    ssh_key_free(k);
    if (same) return true;
  }
  return false;
}

}  // namespace nvhost
