/* The question service of the Triviant quiz module, for other modules.
 *
 * The host loads every module's library globally, so another module finds
 * these functions by their plain names, e.g.
 *   dlsym(RTLD_DEFAULT, "NV_trvnt_get_random_question").
 * All of them run on the host's thread and send nothing to a user. None
 * reports an error: a failure comes back as an empty block, an empty text,
 * a count of 0 or a truth value of 0. A question travels as a 912-byte
 * block returned by value; a block whose qnum is 0 carries no question. */
#ifndef NV_TRVNT_H_
#define NV_TRVNT_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The limits of the service's data, for callers that check a name or an
 * answer before they use it. */
enum {
  NV_TRVNT_MAX_CATEGORIES = 250, /* categories the list holds, "GENERAL" included */
  NV_TRVNT_CATEGORY_CHARS = 23,  /* characters of a category name */
  NV_TRVNT_ANSWER_CHARS = 79     /* characters of an answer */
};

/* One question. Texts are zero-terminated, in code page 437. The category
 * name is as the category list stores it: capitals, each blank held as the
 * byte 255. Answer, text and name are handed on as stored, control bytes
 * included: a module that shows them to a terminal filters them there.
 * Unused bytes are zero. */
struct nv_trvnt_question {
  int32_t qnum;                               /* question number; 0: no question */
  int32_t points;                             /* point value */
  char category[NV_TRVNT_CATEGORY_CHARS + 1]; /* category name */
  char answer[NV_TRVNT_ANSWER_CHARS + 1];     /* the answer */
  char text[800];                             /* the question text, plain */
};

#ifdef __cplusplus
static_assert(sizeof(struct nv_trvnt_question) == 912, "reply block size");
static_assert(offsetof(struct nv_trvnt_question, category) == 8, "reply block layout");
static_assert(offsetof(struct nv_trvnt_question, answer) == 32, "reply block layout");
static_assert(offsetof(struct nv_trvnt_question, text) == 112, "reply block layout");
#else
_Static_assert(sizeof(struct nv_trvnt_question) == 912, "reply block size");
_Static_assert(offsetof(struct nv_trvnt_question, category) == 8, "reply block layout");
_Static_assert(offsetof(struct nv_trvnt_question, answer) == 32, "reply block layout");
_Static_assert(offsetof(struct nv_trvnt_question, text) == 112, "reply block layout");
#endif

/* Number of questions filed in the category "GENERAL" itself; 0 while the
 * database is not open. */
int32_t NV_trvnt_get_num_questions(void);

/* Question by number; an empty block when there is none or the database is
 * not open. */
struct nv_trvnt_question NV_trvnt_get_question(int32_t qnum);

/* A random question of a category; "GENERAL" (any letter case) draws from
 * every category marked for inclusion, weighted by its size. An empty block
 * for an unknown or empty category, or while the database is not open. */
struct nv_trvnt_question NV_trvnt_get_random_question(const char* category);

/* 1 when the category exists: the name is cut to 23 characters, its
 * blanks taken as the byte 255, letter case ignored, nothing trimmed. Works
 * whether or not the database is open. */
short NV_trvnt_category_exists(const char* category);

/* The name of the category after the given one in the list, in its stored
 * form; an empty text after the last one or for an unknown name. The given
 * name is compared as it stands (letter case ignored): a name with blanks
 * is found only in its stored form, with the byte 255. Start with "GENERAL"
 * and feed each answer back to list them all; works whether or not the
 * database is open. The text is overwritten by the next call. */
char* NV_trvnt_get_next_category(const char* category);

/* 1 while the question database is open. */
short NV_trvnt_active(void);

/* "2.10". */
const char* NV_trvnt_get_version(void);

/* The module's copyright notice. */
const char* NV_trvnt_get_copyright(void);

/* Kept for old callers: returns 0. */
int32_t NV_trvnt_old_get_question(void);

#ifdef __cplusplus
}
#endif

#endif /* NV_TRVNT_H_ */
