// The module-wide state: one of each, owned by the lifecycle (nv_trvnt.cpp).
//
// The long-lived objects (random source, category list, import picker)
// exist from initialisation to shutdown. The working objects (question
// database, weighted picker, the two editors) exist from each delayed open
// of the database to the next close; while they do, active is 1. Every
// pointer is null while its object does not exist. Nobody but the lifecycle
// creates or destroys these objects.
#ifndef TRIVIANT_SHELL_NV_GLOBALS_H_
#define TRIVIANT_SHELL_NV_GLOBALS_H_

#include <cstdint>

#include "host/messages.h"
#include "triviant/core/nv_version.h"
#include "triviant/store/nv_qpath.h"

extern HMCVFILE nv_mcv;                     // the handle of "NV_TRVNT.MCV"; null once closed
extern int nv_modnum;                       // the module number that register_module gave
extern int16_t active;                      // 1 while the question database and its objects exist
extern char QPath[kQuestionPathSize];       // the question database's path as last built
extern char import_dir[kQuestionPathSize];  // the import directory: with a trailing backslash, or empty

class NV_Rnd;
class NV_TRCat_List;
class NV_QDB_Pick;
class NV_TRQDB;
class NV_RandQ;
class NV_CatEdit;
class NV_QEdit;

// From initialisation to shutdown.
extern NV_Rnd* nv_rnd;             // the random source
extern NV_TRCat_List* nv_catlist;  // the category list on "NV_TRCAT.DB"
extern NV_QDB_Pick* nv_picker;     // the import picker

// From the delayed open to the next close.
extern NV_TRQDB* nv_qdb;        // the category-aware question database
extern NV_RandQ* nv_randq;      // the weighted picker for "GENERAL"
extern NV_CatEdit* nv_catedit;  // the category editor
extern NV_QEdit* nv_qedit;      // the question editor

#endif  // TRIVIANT_SHELL_NV_GLOBALS_H_
