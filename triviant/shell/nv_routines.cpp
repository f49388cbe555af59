// The screens' host routines, handed on to the single screens.
#include "triviant/shell/nv_routines.h"

#include "triviant/core/nv_selection.h"
#include "triviant/import/nv_trimp.h"
#include "triviant/shell/nv_globals.h"

namespace {

int cat_verify_field(int field, char* answer) {
  NV_MessageSelection messages(nv_mcv);
  return nv_catedit->verify_field(field, answer);
}

void cat_add_done(short flag) {
  NV_MessageSelection messages(nv_mcv);
  nv_catedit->add_done(flag);
}

void cat_edit_done(short flag) {
  NV_MessageSelection messages(nv_mcv);
  nv_catedit->edit_done(flag);
}

void cat_delete_now() { nv_catedit->delete_now(); }
void cat_redraw_list() { nv_catedit->redraw_list(); }

// The timer may run after the editor has gone.
void cat_clear_note() {
  if (nv_catedit != nullptr) nv_catedit->clear_note();
}

int question_check_field(int field, char* answer) {
  NV_MessageSelection messages(nv_mcv);
  return nv_qedit->check_field(field, answer);
}

void question_edit_done(short flag) {
  NV_MessageSelection messages(nv_mcv);
  nv_qedit->edit_done(flag);
}

void question_add_done(short flag) {
  NV_MessageSelection messages(nv_mcv);
  nv_qedit->add_done(flag);
}

void question_delete_now() { nv_qedit->delete_now(); }
void question_redraw_list() { nv_qedit->redraw_list(); }

}  // namespace

const NV_CatEdit::Routines kCatEditRoutines = {
    cat_verify_field, cat_add_done, cat_edit_done, cat_delete_now, cat_redraw_list, cat_clear_note,
};

const NV_QEdit::Routines kQEditRoutines = {
    {question_check_field, question_edit_done, question_add_done},
    question_delete_now,
    question_redraw_list,
};

namespace {

bool start_pack_import(const char* path, const NV_PackHeader& header) {
  nv_trimp.start_import(path, header, nv_catlist, nv_qdb);
  return nv_trimp.is_running();
}

void pack_drop_now() { nv_picker->drop_now(); }
void pack_redraw_list() { nv_picker->redraw_list(); }

}  // namespace

const NV_QDB_Pick::Routines kPickerRoutines = {start_pack_import, pack_drop_now, pack_redraw_list};
