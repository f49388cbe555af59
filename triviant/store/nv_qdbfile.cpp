// Creating new question data files.
#include "triviant/store/nv_qdbfile.h"

#include "host/files.h"
#include "triviant/store/nv_qdb.h"

void question_file_keys(struct dfa_keydef keys[3]) {
  keys[0] = dfa_keydef{};
  keys[0].nsegs = 1;
  keys[0].segs[0] = dfa_segment{0, 4, DFA_SEG_UINT};
  keys[0].dups = 0;
  // catqnum and catno as one little-endian 64-bit number: by catno, then by
  // catqnum.
  keys[1] = dfa_keydef{};
  keys[1].nsegs = 1;
  keys[1].segs[0] = dfa_segment{4, 8, DFA_SEG_UINT};
  keys[1].dups = 0;
  // Answers in alphabetical order without regard to case; equal answers in
  // the order they were stored, so the header record stays first.
  keys[2] = dfa_keydef{};
  keys[2].nsegs = 1;
  keys[2].segs[0] = dfa_segment{12, 80, DFA_SEG_ISTRING};
  keys[2].dups = 1;
}

int create_question_file(const char* path, const char* title, const char* category, const char* summary,
                         const char* details, const char* extra1, const char* extra2) {
  dfa_keydef keys[3];
  question_file_keys(keys);
  DFAFILE file = dfaCreate(path, NV_QREC_MAXLEN, keys, 3);
  if (!file) return 0;
  dfaClose(file);
  {
    NV_QDB db(path);
    if (db.is_open() && db.write_header(title, category, summary, details, extra1, extra2)) return 1;
  }
  nv_unlink(path);  // a file without its header record is no question file
  return 0;
}
