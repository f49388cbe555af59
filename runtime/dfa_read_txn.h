// The lazily held read transaction of a data file's read brackets
// (dfaReadBegin / dfaReadEnd).
//
// A bracket's statements run in one read transaction, so that they see one
// state of the file and pay its locking once. The transaction begins with
// the bracket's first statement, not before it: a bracket in which nothing
// is read costs nothing. That first statement is usually preceded by a
// prepared BEGIN; a step from a record copy that comes first instead keeps
// its own statement open on its last row (hold), which holds the
// transaction until the bracket ends, so that a page of steps costs that
// one statement. When the held statement is wanted again, a BEGIN takes
// the transaction over, snapshot and all, before the statement is reset.
//
// Brackets nest: an inner pair joins the outer one, and inside a write
// bracket they join that (no transaction of their own). A write inside a
// read bracket commits on its own: the owner ends the read transaction
// before it (pause) and lets it begin again lazily after it (resume).
//
// The object runs its BEGIN and COMMIT on the connection it is given and
// reports SQLite's result codes; logging them is the owner's.
#ifndef NV_RUNTIME_DFA_READ_TXN_H_
#define NV_RUNTIME_DFA_READ_TXN_H_

struct sqlite3;
struct sqlite3_stmt;

namespace nvrt {

class DfaReadTxn {
 public:
  // Works on db from now on; nothing open.
  void attach(sqlite3* db);
  // Finalizes its statements and forgets the connection and every state.
  void detach();

  // A bracket begins; with a write bracket standing it joins that.
  void open(bool write_bracket);
  // A bracket ends; true when it was the outermost one, whose transaction
  // the owner then ends (pause). False also without a bracket open.
  bool close();
  int depth() const { return depth_; }

  // A read transaction of ours is open.
  bool reading() const { return reading_; }
  // A bracket stands whose transaction begins with its next statement.
  bool lazy() const { return lazy_; }

  // Before a statement in slot runs: begins a lazy transaction (unless the
  // statement is to hold it, see holding), and takes over the transaction
  // from slot's statement when that holds it. SQLITE_OK or the result of a
  // BEGIN that failed.
  int before(sqlite3_stmt* const* slot);
  // Begins the transaction now. SQLITE_OK when it stands.
  int begin();
  // The next statement is one that may hold the transaction: before() does
  // not begin it for that one.
  void set_holding(bool holding) { holding_ = holding; }
  // st is left on a row and holds the transaction from now on.
  void hold(sqlite3_stmt* st);
  bool held() const { return holder_ != nullptr; }

  // Ends a transaction of ours (the lazy one included) before a write, or
  // at the end of the outermost bracket. True when one was open: what was
  // read in it may be stale now. *rc is the result of a COMMIT that failed
  // (the connection is then still inside a transaction), else SQLITE_OK.
  bool pause(int* rc);
  // After a write: the transaction begins again with the next statement
  // while a bracket stands (and no write bracket).
  void resume(bool write_bracket);

 private:
  int run(sqlite3_stmt** slot, const char* sql);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;   // BEGIN (deferred)
  sqlite3_stmt* commit_ = nullptr;  // COMMIT
  int depth_ = 0;                   // brackets open
  bool reading_ = false;            // a read transaction of ours is open
  bool lazy_ = false;               // ... begins with the next statement
  bool holding_ = false;            // the next statement may hold it
  sqlite3_stmt* holder_ = nullptr;
};

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_READ_TXN_H_
