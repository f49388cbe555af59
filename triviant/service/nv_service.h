// The question service: what other modules get when they call the module's
// plain-named functions (include/nv_trvnt.h), over the objects it is
// handed. Shell's exports pass the module's objects on to these.
//
// Questions come from the database only while it is open (active 1 and
// both the database and the category list there); otherwise the counts are
// 0 and the replies empty. A reply is one 912-byte block, zero wherever no
// field fills it; qnum 0 means there was no question. Its answer and text
// are as stored, control bytes included: a caller that shows them to a
// terminal filters them there.
#ifndef TRIVIANT_SERVICE_NV_SERVICE_H_
#define TRIVIANT_SERVICE_NV_SERVICE_H_

#include <cstdint>

#include "include/nv_trvnt.h"

class NV_TRQDB;
class NV_TRCat_List;
class NV_RandQ;
class NV_Rnd;

// The module's objects as the service uses them; any may be null.
struct NV_ServiceObjects {
  int16_t active;          // 1 while the database and its objects exist
  NV_TRQDB* qdb;           // the category-aware question database
  NV_TRCat_List* catlist;  // the category list
  NV_RandQ* randq;         // the weighted pick for "GENERAL"
  NV_Rnd* rnd;             // the random source
};

// The number of questions in "GENERAL".
int32_t service_num_questions(const NV_ServiceObjects& s);
// Question qnum (1 and up).
nv_trvnt_question service_get_question(const NV_ServiceObjects& s, int32_t qnum);
// 1 when the category list holds the name (letter case ignored), else 0.
short service_category_exists(const NV_ServiceObjects& s, const char* category);
// A random question of the category: weighted over every included
// category for "GENERAL", else evenly within the one category.
nv_trvnt_question service_get_random_question(const NV_ServiceObjects& s, const char* category);
// The name of the category that follows the one given in the list, or
// empty; the text lives in one block that the next call overwrites.
char* service_get_next_category(const NV_ServiceObjects& s, const char* category);

#endif  // TRIVIANT_SERVICE_NV_SERVICE_H_
