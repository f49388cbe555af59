// The module-wide state declared in nv_globals.h.
#include "triviant/shell/nv_globals.h"

// Defines the module's shared state as it stands before initialisation: null pointers, empty paths
// and active 0, which makes the menu refuse the database keys.
HMCVFILE nv_mcv = nullptr;
int nv_modnum = 0;
int16_t active = 0;
char QPath[kQuestionPathSize] = "";
char import_dir[kQuestionPathSize] = "";

NV_Rnd* nv_rnd = nullptr;
NV_TRCat_List* nv_catlist = nullptr;
NV_QDB_Pick* nv_picker = nullptr;

NV_TRQDB* nv_qdb = nullptr;
NV_RandQ* nv_randq = nullptr;
NV_CatEdit* nv_catedit = nullptr;
NV_QEdit* nv_qedit = nullptr;
