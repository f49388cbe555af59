// NV_GenLst: the abstract list that the screen list framework shows.
//
// A list knows only how many entries it holds; what an entry is and how it
// is drawn is the business of the concrete list and of the screen that
// shows it. The count is asked afresh whenever it is needed, so a list may
// grow and shrink while a screen shows it.
#ifndef TRIVIANT_STORE_NV_GENLST_H_
#define TRIVIANT_STORE_NV_GENLST_H_

class NV_GenLst {
 public:
  // The number of entries the list holds now.
  virtual int count() const = 0;
  virtual ~NV_GenLst() = default;
};

#endif  // TRIVIANT_STORE_NV_GENLST_H_
