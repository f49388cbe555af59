// The deferred entries of bulk writes (runtime/dfa_deferred.h).
#include "runtime/dfa_deferred.h"

#include <sqlite3.h>

#include <algorithm>

#include "runtime/dfa_column.h"
#include "runtime/dfa_keys.h"
#include "runtime/dfa_pack.h"

namespace nvrt {

void DfaDeferred::reset(const std::vector<dfa_keydef>* keys, const std::vector<DfaKeyLayout>* layouts,
                        unsigned maxlen) {
  keys_ = keys;
  layouts_ = layouts;
  maxlen_ = maxlen;
  active_ = false;
  ranges_.assign(keys->size(), {0, 0});
  ascending_.assign(keys->size(), 1);
  known_.assign(keys->size(), 0);
  greatest_.assign(keys->size(), std::string());
}

bool DfaDeferred::start(sqlite3* db, std::string* why) {
  const bool any = !keys_->empty();
  if (any && !made_) {
    const int rc = sqlite3_create_function_v2(db, "dfa_bulk_key", -1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, this,
                                              &DfaDeferred::bulk_key, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      *why = sqlite3_errstr(rc);
      return false;
    }
    rec_.assign(maxlen_, 0);
    made_ = true;
  }
  active_ = any;
  return any;
}

void DfaDeferred::stop() {
  ranges_.assign(ranges_.size(), {0, 0});
  ascending_.assign(ascending_.size(), 1);
  known_.assign(known_.size(), 0);
  active_ = false;
}

void DfaDeferred::set_greatest(size_t k, const std::string& value) {
  greatest_[k] = value;
  known_[k] = 1;
}

void DfaDeferred::note(size_t k, uint32_t pos) {
  if (ranges_[k].first == 0) ranges_[k].first = pos;
  ranges_[k].second = pos;
}

void DfaDeferred::unnote(size_t k, uint32_t pos) {
  if (ranges_[k].second != pos) return;
  if (ranges_[k].first == pos) ranges_[k] = {0, 0};
  else ranges_[k].second = pos - 1;
}

bool DfaDeferred::waiting(size_t k, uint32_t* first, uint32_t* last) const {
  if (ranges_[k].first == 0) return false;
  *first = ranges_[k].first;
  *last = ranges_[k].second;
  return true;
}

// dfa_bulk_key(k, data[, number]): the stored value of key k of a record's
// packed data (in a file kept by number, with the number the data lack),
// as the deferred entries need it.
void DfaDeferred::bulk_key(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* self = static_cast<DfaDeferred*>(sqlite3_user_data(ctx));
  const sqlite3_int64 k = argc == 2 || argc == 3 ? sqlite3_value_int64(argv[0]) : -1;
  if (k < 0 || k >= static_cast<sqlite3_int64>(self->keys_->size())) {
    sqlite3_result_error(ctx, "no such key", -1);
    return;
  }
  // Only the bytes up to the key's last segment are unpacked: those after
  // it do not make its value.
  const dfa_keydef& key = (*self->keys_)[static_cast<size_t>(k)];
  size_t end = 0;
  for (int i = 0; i < key.nsegs; ++i)
    end = std::max(end, static_cast<size_t>(key.segs[i].offset) + key.segs[i].length);
  const void* packed = sqlite3_value_blob(argv[1]);
  const size_t n = dfa_unpack(packed, packed ? static_cast<size_t>(sqlite3_value_bytes(argv[1])) : 0,
                              self->rec_.data(), std::min(end, self->rec_.size()));
  if (argc == 3) dfa_restore_number((*self->keys_)[0], sqlite3_value_int64(argv[2]), self->rec_.data(), n);
  dfa_key_from_record(key, self->rec_.data(), n, &self->value_);
  dfa_result_key(ctx, (*self->layouts_)[static_cast<size_t>(k)], key, self->value_);
}

}  // namespace nvrt
