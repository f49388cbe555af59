// The host's data-file calls (host/dfa.h) over dfafile: the handles and
// the selection of the current file.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/dfa.h"
#include "host/files.h"
#include "runtime/dfa_file.h"
#include "runtime/dfa_flush.h"

namespace {

dfafile* g_current = nullptr;
std::vector<dfafile*> g_saved;         // dfaSetBlk pushes, dfaRstBlk pops
std::unordered_set<dfafile*> g_files;  // every handle not yet closed
dfafile* g_last_known = nullptr;       // the last handle dfaSetBlk found open

std::string mapped(const char* path) {
  if (!path || !*path) return std::string();
  char out[4096];
  out[0] = '\0';
  nv_map_path(path, out, sizeof out);
  return out;
}

dfafile* remember(dfafile* f) {
  g_files.insert(f);
  return f;
}

}  // namespace

extern "C" {

DFAFILE dfaCreate(const char* path, unsigned short maxlen, const struct dfa_keydef* keys, int nkeys) {
  std::string host_path = mapped(path);
  if (host_path.empty()) return nullptr;
  auto* f = new dfafile(host_path, maxlen, keys, nkeys);
  if (!f->alive()) {
    delete f;
    return nullptr;
  }
  return remember(f);
}

DFAFILE dfaOpen(const char* path, unsigned short reclen, const char* owner) {
  (void)owner;
  std::string host_path = mapped(path);
  if (host_path.empty()) {
    nvrt::dfa_log(std::string(path ? path : "(null)") + ": cannot open: the path maps to nothing");
    return remember(new dfafile());
  }
  return remember(new dfafile(host_path, reclen));
}

DFAFILE dfaOpenRead(const char* path, unsigned short reclen, const char* owner) {
  (void)owner;
  std::string host_path = mapped(path);
  if (host_path.empty()) {
    nvrt::dfa_log(std::string(path ? path : "(null)") + ": cannot open: the path maps to nothing");
    return remember(new dfafile());
  }
  return remember(new dfafile(host_path, reclen, true));
}

void dfaClose(DFAFILE file) {
  if (!file || !g_files.erase(file)) return;
  if (g_last_known == file) g_last_known = nullptr;
  if (g_current == file) g_current = nullptr;
  for (dfafile*& f : g_saved)
    if (f == file) f = nullptr;
  delete file;
}

int dfaIsOpen(DFAFILE file) { return file && g_files.count(file) && file->alive() ? 1 : 0; }

void dfaSetBlk(DFAFILE file) {
  g_saved.push_back(g_current);
  // Most selections are of the file selected last (an object's every
  // call selects its own): known without a look-up.
  if (file != g_last_known) g_last_known = file && g_files.count(file) ? file : nullptr;
  g_current = g_last_known;
}

void dfaRstBlk(void) {
  if (g_saved.empty()) return;
  g_current = g_saved.back();
  g_saved.pop_back();
}

uint32_t dfaAbs(void) { return g_current ? g_current->abs() : 0; }

void dfaGetAbsLock(void* buffer, uint32_t abspos, unsigned short keynum, int lock) {
  (void)lock;
  if (g_current) g_current->read_at(abspos, keynum, buffer);
}

short dfaAcqAbsLock(void* buffer, uint32_t abspos, unsigned short keynum, int lock) {
  (void)lock;
  return g_current && g_current->read_at(abspos, keynum, buffer) ? 1 : 0;
}

void dfaGetLock(void* buffer, const void* key, unsigned short keynum, unsigned short opcode, int lock) {
  (void)lock;
  if (g_current) g_current->find(keynum, opcode, key, true, buffer);
}

short dfaStepLock(void* buffer, unsigned short opcode, int lock) {
  (void)lock;
  return g_current && g_current->step(opcode, buffer) ? 1 : 0;
}

short dfaQuery(const void* key, unsigned short keynum, unsigned short opcode) {
  if (!g_current || opcode < DFA_QUERY_OFFSET) return 0;
  int read_code = opcode - DFA_QUERY_OFFSET;
  if (read_code == DFA_GET_NEXT || read_code == DFA_GET_PREV) return 0;
  return g_current->find(keynum, read_code, key, false, nullptr) ? 1 : 0;
}

short dfaQueryNP(unsigned short opcode) {
  if (!g_current) return 0;
  int read_code = opcode - DFA_QUERY_OFFSET;
  if (read_code != DFA_GET_NEXT && read_code != DFA_GET_PREV) return 0;
  return g_current->find(0, read_code, nullptr, false, nullptr) ? 1 : 0;
}

short dfaQueryFrom(const void* copy, unsigned short length, uint32_t abspos, unsigned short keynum,
                   unsigned short opcode) {
  if (!g_current) return 0;
  int read_code = opcode - DFA_QUERY_OFFSET;
  if (read_code != DFA_GET_NEXT && read_code != DFA_GET_PREV) return 0;
  return g_current->find_from(keynum, abspos, copy, length, read_code == DFA_GET_NEXT) ? 1 : 0;
}

static short write_result(bool ok) { return ok ? 1 : 0; }

static bool selected(const char* what) {
  if (g_current) return true;
  nvrt::dfa_log(std::string(what) + " refused: no data file selected");
  return false;
}

short dfaInsert(void* buffer) {
  return write_result(selected("insert") && g_current->insert(buffer, g_current->max_length()));
}

short dfaInsertDup(void* buffer) { return dfaInsert(buffer); }

short dfaInsertV(void* buffer, unsigned short length) {
  return write_result(selected("insert") && g_current->insert(buffer, length));
}

short dfaUpdate(void* buffer) {
  return write_result(selected("update") && g_current->update(buffer, g_current->max_length()));
}

short dfaUpdateDup(void* buffer) { return dfaUpdate(buffer); }

short dfaUpdateV(void* buffer, unsigned short length) {
  return write_result(selected("update") && g_current->update(buffer, length));
}

short dfaDelete(void) { return write_result(selected("delete") && g_current->erase()); }

unsigned short dfaLastLen(void) {
  return g_current ? static_cast<unsigned short>(g_current->last_length()) : 0;
}

uint32_t dfaDataVersion(void) { return g_current ? g_current->data_version() : 0; }

short dfaSetNote(const char* name, const char* text) {
  return write_result(selected("set note") && g_current->set_note(name ? name : "", text ? text : ""));
}

int dfaGetNote(const char* name, char* buffer, unsigned short size) {
  std::string text;
  if (!g_current || !g_current->note(name ? name : "", &text)) return -1;
  if (buffer && size > 0) {
    const size_t n = std::min<size_t>(text.size(), size - 1u);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

short dfaBegin(void) { return write_result(g_current && g_current->begin()); }

short dfaCommit(void) { return write_result(g_current && g_current->commit()); }

void dfaAbort(void) {
  if (g_current) g_current->abort();
}

short dfaSetFlushed(short flushed) { return write_result(g_current && g_current->set_flushed(flushed != 0)); }

void dfaFlush(void (*done)(void* arg, int flushed), void* arg) {
  nvrt::dfa_flush(g_current && g_current->alive() ? g_current->path() : std::string(), done, arg);
}

short dfaReadBegin(void) { return write_result(g_current && g_current->read_begin()); }

void dfaReadEnd(void) {
  if (g_current) g_current->read_end();
}

}  // extern "C"
