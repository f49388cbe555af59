// A small module that uses the question service as any other module of the
// host would: it includes the public header and finds the functions by
// their plain names among the libraries the host has loaded. The tests load
// it beside the Triviant module (descriptor NVCLIENT.MDF) and call its
// client_* functions.
#include <dlfcn.h>

#include <cstring>

#include "include/nv_trvnt.h"

#define CLIENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <class F>
F* find(const char* name) {
  return reinterpret_cast<F*>(dlsym(RTLD_DEFAULT, name));
}

int initialised = 0;

}  // namespace

// The host calls this once it has loaded the library.
CLIENT_EXPORT void init__nvclient(void) { initialised = 1; }

CLIENT_EXPORT int client_initialised(void) { return initialised; }

// How many of the nine question functions the host's libraries offer.
CLIENT_EXPORT int client_exports_found(void) {
  const char* names[] = {"NV_trvnt_get_num_questions", "NV_trvnt_get_question",
                         "NV_trvnt_get_random_question", "NV_trvnt_category_exists",
                         "NV_trvnt_get_next_category", "NV_trvnt_active",
                         "NV_trvnt_get_version", "NV_trvnt_get_copyright",
                         "NV_trvnt_old_get_question"};
  int found = 0;
  for (const char* name : names) found += dlsym(RTLD_DEFAULT, name) != nullptr ? 1 : 0;
  return found;
}

// Every category, in list order, each name followed by a line feed, as a
// caller lists them: start with "GENERAL" and feed each answer back until it
// is empty. Returns the number of names, or -1 when the service is missing
// or the list does not fit.
CLIENT_EXPORT int client_list_categories(char* out, int size) {
  auto* exists = find<decltype(NV_trvnt_category_exists)>("NV_trvnt_category_exists");
  auto* next = find<decltype(NV_trvnt_get_next_category)>("NV_trvnt_get_next_category");
  if (exists == nullptr || next == nullptr || size < 1) return -1;
  out[0] = '\0';
  int count = 0;
  size_t used = 0;
  char name[24] = "GENERAL";
  if (!exists(name)) return 0;
  while (name[0] != '\0') {
    size_t n = strlen(name);
    if (used + n + 2 > static_cast<size_t>(size) || count > 1000) return -1;
    memcpy(out + used, name, n);
    out[used + n] = '\n';
    used += n + 1;
    out[used] = '\0';
    ++count;
    // The answer lives in the service's buffer until the next call.
    const char* answer = next(name);
    strncpy(name, answer, sizeof(name) - 1);
    name[sizeof(name) - 1] = '\0';
  }
  return count;
}

CLIENT_EXPORT struct nv_trvnt_question client_random(const char* category) {
  auto* f = find<decltype(NV_trvnt_get_random_question)>("NV_trvnt_get_random_question");
  if (f == nullptr) return nv_trvnt_question{};
  return f(category);
}

CLIENT_EXPORT struct nv_trvnt_question client_question(int32_t qnum) {
  auto* f = find<decltype(NV_trvnt_get_question)>("NV_trvnt_get_question");
  if (f == nullptr) return nv_trvnt_question{};
  return f(qnum);
}

CLIENT_EXPORT int32_t client_num_questions(void) {
  auto* f = find<decltype(NV_trvnt_get_num_questions)>("NV_trvnt_get_num_questions");
  return f != nullptr ? f() : -1;
}

CLIENT_EXPORT short client_active(void) {
  auto* f = find<decltype(NV_trvnt_active)>("NV_trvnt_active");
  return f != nullptr ? f() : -1;
}

CLIENT_EXPORT short client_exists(const char* category) {
  auto* f = find<decltype(NV_trvnt_category_exists)>("NV_trvnt_category_exists");
  return f != nullptr ? f(category) : -1;
}

CLIENT_EXPORT const char* client_next(const char* category) {
  auto* f = find<decltype(NV_trvnt_get_next_category)>("NV_trvnt_get_next_category");
  return f != nullptr ? f(category) : nullptr;
}

CLIENT_EXPORT const char* client_version(void) {
  auto* f = find<decltype(NV_trvnt_get_version)>("NV_trvnt_get_version");
  return f != nullptr ? f() : nullptr;
}

CLIENT_EXPORT const char* client_copyright(void) {
  auto* f = find<decltype(NV_trvnt_get_copyright)>("NV_trvnt_get_copyright");
  return f != nullptr ? f() : nullptr;
}

CLIENT_EXPORT int32_t client_old_question(void) {
  auto* f = find<decltype(NV_trvnt_old_get_question)>("NV_trvnt_old_get_question");
  return f != nullptr ? f() : -1;
}
