// NV_Btv: one open keyed data file, each operation one host call on it.
#include "triviant/store/nv_btv.h"

#include <type_traits>

#include "host/text.h"

namespace {

// The host takes key numbers and lengths as unsigned 16-bit numbers.
unsigned short u16(int v) { return static_cast<unsigned short>(v); }

}  // namespace

NV_Btv::NV_Btv(const char* p, int record_length, bool read_only) {
  stzcpy(path, p ? p : "", sizeof path);
  handle =
      read_only ? dfaOpenRead(path, u16(record_length), nullptr) : dfaOpen(path, u16(record_length), nullptr);
}

NV_Btv::~NV_Btv() {
  if (handle) dfaClose(handle);
  handle = nullptr;
}

bool NV_Btv::is_open() const { return handle && dfaIsOpen(handle); }

// Every operation: select the file, make the one host call, restore the
// previous selection, hand back what the host returned.
namespace {

template <class Call>
auto on_file(DFAFILE handle, Call call) {
  dfaSetBlk(handle);
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    dfaRstBlk();
  } else {
    auto r = call();
    dfaRstBlk();
    return r;
  }
}

}  // namespace

uint32_t NV_Btv::abs_position() {
  return on_file(handle, [&] { return dfaAbs(); });
}

void NV_Btv::get_current(void* buffer, int key) {
  on_file(handle, [&] { dfaGetAbsLock(buffer, dfaAbs(), u16(key), 0); });
}

void NV_Btv::get_abs(void* buffer, uint32_t position, int key) {
  on_file(handle, [&] { dfaGetAbsLock(buffer, position, u16(key), 0); });
}

int NV_Btv::acquire_abs(void* buffer, uint32_t position, int key) {
  return on_file(handle, [&] { return static_cast<int>(dfaAcqAbsLock(buffer, position, u16(key), 0)); });
}

int NV_Btv::query_equal(const void* v, int key) {
  return on_file(handle, [&] { return static_cast<int>(dfaQuery(v, u16(key), DFA_QUERY_EQUAL)); });
}
int NV_Btv::query_next() {
  return on_file(handle, [&] { return static_cast<int>(dfaQueryNP(DFA_QUERY_NEXT)); });
}
int NV_Btv::query_prev() {
  return on_file(handle, [&] { return static_cast<int>(dfaQueryNP(DFA_QUERY_PREV)); });
}
int NV_Btv::query_greater(const void* v, int key) {
  return on_file(handle, [&] { return static_cast<int>(dfaQuery(v, u16(key), DFA_QUERY_GREATER)); });
}
int NV_Btv::query_greater_equal(const void* v, int key) {
  return on_file(handle, [&] { return static_cast<int>(dfaQuery(v, u16(key), DFA_QUERY_GREATER_EQUAL)); });
}
int NV_Btv::query_less(const void* v, int key) {
  return on_file(handle, [&] { return static_cast<int>(dfaQuery(v, u16(key), DFA_QUERY_LESS)); });
}
int NV_Btv::query_less_equal(const void* v, int key) {
  return on_file(handle, [&] { return static_cast<int>(dfaQuery(v, u16(key), DFA_QUERY_LESS_EQUAL)); });
}
int NV_Btv::query_first(int key) {
  return on_file(handle, [&] { return static_cast<int>(dfaQuery(nullptr, u16(key), DFA_QUERY_FIRST)); });
}
int NV_Btv::query_last(int key) {
  return on_file(handle, [&] { return static_cast<int>(dfaQuery(nullptr, u16(key), DFA_QUERY_LAST)); });
}

int NV_Btv::query_next_from(const void* copy, int length, uint32_t position, int key) {
  return on_file(handle, [&] {
    return static_cast<int>(dfaQueryFrom(copy, u16(length), position, u16(key), DFA_QUERY_NEXT));
  });
}
int NV_Btv::query_prev_from(const void* copy, int length, uint32_t position, int key) {
  return on_file(handle, [&] {
    return static_cast<int>(dfaQueryFrom(copy, u16(length), position, u16(key), DFA_QUERY_PREV));
  });
}

void NV_Btv::get_equal(void* b, const void* v, int key) {
  on_file(handle, [&] { dfaGetLock(b, v, u16(key), DFA_GET_EQUAL, 0); });
}
void NV_Btv::get_next(void* b) {
  on_file(handle, [&] { dfaGetLock(b, nullptr, u16(-1), DFA_GET_NEXT, 0); });
}
void NV_Btv::get_prev(void* b) {
  on_file(handle, [&] { dfaGetLock(b, nullptr, u16(-1), DFA_GET_PREV, 0); });
}
void NV_Btv::get_greater(void* b, const void* v, int key) {
  on_file(handle, [&] { dfaGetLock(b, v, u16(key), DFA_GET_GREATER, 0); });
}
void NV_Btv::get_greater_equal(void* b, const void* v, int key) {
  on_file(handle, [&] { dfaGetLock(b, v, u16(key), DFA_GET_GREATER_EQUAL, 0); });
}
void NV_Btv::get_less(void* b, const void* v, int key) {
  on_file(handle, [&] { dfaGetLock(b, v, u16(key), DFA_GET_LESS, 0); });
}
void NV_Btv::get_less_equal(void* b, const void* v, int key) {
  on_file(handle, [&] { dfaGetLock(b, v, u16(key), DFA_GET_LESS_EQUAL, 0); });
}
void NV_Btv::get_first(void* b, int key) {
  on_file(handle, [&] { dfaGetLock(b, nullptr, u16(key), DFA_GET_FIRST, 0); });
}
void NV_Btv::get_last(void* b, int key) {
  on_file(handle, [&] { dfaGetLock(b, nullptr, u16(key), DFA_GET_LAST, 0); });
}

int NV_Btv::step_first(void* b) {
  return on_file(handle, [&] { return static_cast<int>(dfaStepLock(b, DFA_STEP_FIRST, 0)); });
}
int NV_Btv::step_next(void* b) {
  return on_file(handle, [&] { return static_cast<int>(dfaStepLock(b, DFA_STEP_NEXT, 0)); });
}
int NV_Btv::step_prev(void* b) {
  return on_file(handle, [&] { return static_cast<int>(dfaStepLock(b, DFA_STEP_PREV, 0)); });
}
int NV_Btv::step_last(void* b) {
  return on_file(handle, [&] { return static_cast<int>(dfaStepLock(b, DFA_STEP_LAST, 0)); });
}

void NV_Btv::insert(void* b) {
  on_file(handle, [&] { dfaInsert(b); });
}
int NV_Btv::insert_dup(void* b) {
  return on_file(handle, [&] { return static_cast<int>(dfaInsertDup(b)); });
}
int NV_Btv::insert_var(void* b, int length) {
  return on_file(handle, [&] { return static_cast<int>(dfaInsertV(b, u16(length))); });
}
void NV_Btv::update(void* b) {
  on_file(handle, [&] { dfaUpdate(b); });
}
int NV_Btv::update_dup(void* b) {
  return on_file(handle, [&] { return static_cast<int>(dfaUpdateDup(b)); });
}
int NV_Btv::update_var(void* b, int length) {
  return on_file(handle, [&] { return static_cast<int>(dfaUpdateV(b, u16(length))); });
}
unsigned NV_Btv::last_length() {
  return on_file(handle, [&] { return static_cast<unsigned>(dfaLastLen()); });
}
uint32_t NV_Btv::data_version() {
  return on_file(handle, [&] { return dfaDataVersion(); });
}
int NV_Btv::delete_current() {
  return on_file(handle, [&] { return static_cast<int>(dfaDelete()); });
}

int NV_Btv::set_note(const char* name, const char* text) {
  return on_file(handle, [&] { return static_cast<int>(dfaSetNote(name, text)); });
}
int NV_Btv::get_note(const char* name, char* buffer, int size) {
  return on_file(handle, [&] { return dfaGetNote(name, buffer, static_cast<unsigned short>(size)); });
}
int NV_Btv::begin() {
  return on_file(handle, [&] { return static_cast<int>(dfaBegin()); });
}
int NV_Btv::commit() {
  return on_file(handle, [&] { return static_cast<int>(dfaCommit()); });
}
void NV_Btv::abort() {
  on_file(handle, [&] { dfaAbort(); });
}
int NV_Btv::set_flushed(int flushed) {
  return on_file(handle, [&] { return static_cast<int>(dfaSetFlushed(static_cast<short>(flushed))); });
}
void NV_Btv::flush(void (*done)(void* arg, int flushed), void* arg) {
  on_file(handle, [&] { dfaFlush(done, arg); });
}

int NV_Btv::read_begin() {
  return on_file(handle, [&] { return static_cast<int>(dfaReadBegin()); });
}
void NV_Btv::read_end() {
  on_file(handle, [&] { dfaReadEnd(); });
}
