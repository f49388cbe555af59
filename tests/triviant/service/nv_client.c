/* A small module that uses the question service as any other module of the
 * host would: written in C, it includes the public header and finds the
 * functions by their plain names among the libraries the host has loaded.
 * The tests load it beside the Triviant module (descriptor NVCLIENT.MDF)
 * and call its client_* functions. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

#include "include/nv_trvnt.h"

#define CLIENT_EXPORT __attribute__((visibility("default")))

/* The shapes of the service's functions, as the public header declares
 * them. */
typedef int32_t (*count_fn)(void);
typedef struct nv_trvnt_question (*by_number_fn)(int32_t);
typedef struct nv_trvnt_question (*by_name_fn)(const char*);
typedef short (*truth_fn)(const char*);
typedef char* (*next_fn)(const char*);
typedef short (*flag_fn)(void);
typedef const char* (*text_fn)(void);

static void* find(const char* name) { return dlsym(RTLD_DEFAULT, name); }

static int initialised = 0;

/* The host calls this once it has loaded the library. */
CLIENT_EXPORT void init__nvclient(void) { initialised = 1; }

CLIENT_EXPORT int client_initialised(void) { return initialised; }

/* How many of the nine question functions the host's libraries offer. */
CLIENT_EXPORT int client_exports_found(void) {
  static const char* const names[] = {
      "NV_trvnt_get_num_questions", "NV_trvnt_get_question",      "NV_trvnt_get_random_question",
      "NV_trvnt_category_exists",   "NV_trvnt_get_next_category", "NV_trvnt_active",
      "NV_trvnt_get_version",       "NV_trvnt_get_copyright",     "NV_trvnt_old_get_question"};
  int found = 0;
  for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
    if (find(names[i]) != NULL) ++found;
  }
  return found;
}

/* Every category, in list order, each name followed by a line feed, as a
 * caller lists them: start with "GENERAL" and feed each answer back until it
 * is empty. Returns the number of names, or -1 when the service is missing
 * or the list does not fit. */
CLIENT_EXPORT int client_list_categories(char* out, int size) {
  truth_fn exists = (truth_fn)find("NV_trvnt_category_exists");
  next_fn next = (next_fn)find("NV_trvnt_get_next_category");
  if (exists == NULL || next == NULL || size < 1) return -1;
  out[0] = '\0';
  int count = 0;
  size_t used = 0;
  char name[24] = "GENERAL";
  if (!exists(name)) return 0;
  while (name[0] != '\0') {
    size_t n = strlen(name);
    if (used + n + 2 > (size_t)size || count > 1000) return -1;
    memcpy(out + used, name, n);
    out[used + n] = '\n';
    used += n + 1;
    out[used] = '\0';
    ++count;
    /* The answer lives in the service's buffer until the next call. */
    const char* answer = next(name);
    strncpy(name, answer, sizeof(name) - 1);
    name[sizeof(name) - 1] = '\0';
  }
  return count;
}

CLIENT_EXPORT struct nv_trvnt_question client_random(const char* category) {
  by_name_fn f = (by_name_fn)find("NV_trvnt_get_random_question");
  struct nv_trvnt_question none;
  memset(&none, 0, sizeof(none));
  return f != NULL ? f(category) : none;
}

CLIENT_EXPORT struct nv_trvnt_question client_question(int32_t qnum) {
  by_number_fn f = (by_number_fn)find("NV_trvnt_get_question");
  struct nv_trvnt_question none;
  memset(&none, 0, sizeof(none));
  return f != NULL ? f(qnum) : none;
}

CLIENT_EXPORT int32_t client_num_questions(void) {
  count_fn f = (count_fn)find("NV_trvnt_get_num_questions");
  return f != NULL ? f() : -1;
}

CLIENT_EXPORT short client_active(void) {
  flag_fn f = (flag_fn)find("NV_trvnt_active");
  return f != NULL ? f() : -1;
}

CLIENT_EXPORT short client_exists(const char* category) {
  truth_fn f = (truth_fn)find("NV_trvnt_category_exists");
  return f != NULL ? f(category) : -1;
}

CLIENT_EXPORT const char* client_next(const char* category) {
  next_fn f = (next_fn)find("NV_trvnt_get_next_category");
  return f != NULL ? f(category) : NULL;
}

CLIENT_EXPORT const char* client_version(void) {
  text_fn f = (text_fn)find("NV_trvnt_get_version");
  return f != NULL ? f() : NULL;
}

CLIENT_EXPORT const char* client_copyright(void) {
  text_fn f = (text_fn)find("NV_trvnt_get_copyright");
  return f != NULL ? f() : NULL;
}

CLIENT_EXPORT int32_t client_old_question(void) {
  count_fn f = (count_fn)find("NV_trvnt_old_get_question");
  return f != NULL ? f() : -1;
}
