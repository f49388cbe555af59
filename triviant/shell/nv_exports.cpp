// The module's plain-named exports: each hands the module's objects on to
// the question service (triviant/service/nv_service.h).
#include "include/nv_trvnt.h"
#include "triviant/core/nv_version.h"
#include "triviant/service/nv_service.h"
#include "triviant/shell/nv_globals.h"

#define NV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Built anew for each call, because a kept copy would still point at the working objects after a
// close destroyed them. The values are matched to the fields of NV_ServiceObjects by position.
NV_ServiceObjects objects() { return {active, nv_qdb, nv_catlist, nv_randq, nv_rnd}; }

}  // namespace

NV_EXPORT int32_t NV_trvnt_get_num_questions(void) { return service_num_questions(objects()); }

NV_EXPORT int32_t NV_trvnt_old_get_question(void) { return 0; }

NV_EXPORT const char* NV_trvnt_get_version(void) { return kLogVersion; }

NV_EXPORT const char* NV_trvnt_get_copyright(void) { return kCopyright; }

NV_EXPORT short NV_trvnt_active(void) { return active; }

NV_EXPORT struct nv_trvnt_question NV_trvnt_get_question(int32_t qnum) {
  return service_get_question(objects(), qnum);
}

NV_EXPORT short NV_trvnt_category_exists(const char* category) {
  return service_category_exists(objects(), category);
}

NV_EXPORT struct nv_trvnt_question NV_trvnt_get_random_question(const char* category) {
  return service_get_random_question(objects(), category);
}

// The result points into the service's own buffer, which the next call overwrites.
NV_EXPORT char* NV_trvnt_get_next_category(const char* category) {
  return service_get_next_category(objects(), category);
}
