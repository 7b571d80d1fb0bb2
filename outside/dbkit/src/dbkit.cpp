/*
 * Turns table descriptions into SQL and runs it on one SQLite connection per open table. Opening
 * checks the description first, because its names are pasted into SQL text, then sets up the
 * connection and makes the table or compares its version. Later calls build their SQL from the
 * description, fetch a cached prepared statement, bind the values, step it and reset it.
 * Sequential reads in an order share a cursor: this object's own writes drop it, and SQLite's data
 * version reveals writes by others. Failures are passed to the control record and its hook, and
 * the caller gets false, null or -1.
 */
#include "dbkit.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A null record is ignored. The timeout is in milliseconds, so the default wait for another writer
// is 10 seconds.
void DbKitInit(CODE4* code) {
  if (!code) return;
  std::memset(code, 0, sizeof *code);
  code->busyTimeoutMs = 10000;
}

// The code is stored before the hook runs, so the hook already finds it in the record. Later
// successes do not set it back to 0; it stays until the next error or DbKitInit.
int DbKitError(CODE4* code, int error, const char* text1, const char* text2, const char* text3) {
  if (code) code->errorCode = error;
  E4HOOK(code, error, text1, text2, text3);
  return error;
}

void DbKitSevereError(int error, const char* text) {
  E4HOOK(nullptr, error, text, nullptr, nullptr);
  std::fprintf(stderr, "%s\n", text ? text : "database kit: severe error");
  std::fflush(stderr);
  // _Exit runs no destructors or exit handlers, hence the explicit flush above. The process ends
  // with status 3.
  std::_Exit(3);
}

namespace dbkit {

// Accepts "_2nd" but refuses "2nd", an empty name and null. The casts matter because the character
// tests are undefined for negative char values.
bool ValidIdentifier(const char* name) {
  if (!name || !*name) return false;
  if (!(std::isalpha((unsigned char)name[0]) || name[0] == '_')) return false;
  for (const char* p = name; *p; ++p)
    if (!(std::isalnum((unsigned char)*p) || *p == '_')) return false;
  return true;
}

namespace {

// A minus sign cannot stand in an identifier, so negative order numbers get their own suffix: for
// a table "t", order 3 gives "t_o3" and order -3 gives "t_on3". Prepare and ReadNth must both take
// the name from here, or the reads would ask for an index that was not made.
std::string IndexName(const TableLayout& layout, int order) {
  return std::string(layout.name) + (order < 0 ? "_on" : "_o") + std::to_string(order < 0 ? -order : order);
}

// Null when no order has the number; with duplicates the first one in the layout wins.
const Order* FindOrder(const TableLayout& layout, int number) {
  for (const auto& o : layout.orders)
    if (o.number == number) return &o;
  return nullptr;
}

// Guards all later use of the layout: names are put into SQL unquoted, and the order entries index
// the column list without further checks.
bool LayoutValid(const TableLayout& layout) {
  if (!ValidIdentifier(layout.name) || layout.recordSize == 0) return false;
  for (const auto& c : layout.columns) {
    if (!ValidIdentifier(c.name)) return false;
    // These are the columns Prepare adds to the table itself, so an owner's column of the same
    // name would clash in CREATE TABLE.
    if (!std::strcmp(c.name, "recno") || !std::strcmp(c.name, "deleted") || !std::strcmp(c.name, "data"))
      return false;
  }
  const int n = int(layout.columns.size());
  for (const auto& o : layout.orders) {
    for (int c : o.within)
      if (c < 0 || c >= n) return false;
    for (int c : o.keys)
      if (c < 0 || c >= n) return false;
  }
  return true;
}

}  // namespace

Table::Table(CODE4* code, const TableLayout& layout, std::string path, OpenMode mode)
    : code_(code), layout_(layout), path_(std::move(path)), mode_(mode) {}

// Statements go before the connection they belong to. The order statements and the data version
// statement are borrowed from statements_, so finalizing them separately would free them twice.
Table::~Table() {
  for (auto& s : statements_) sqlite3_finalize(s.second);
  if (db_) sqlite3_close_v2(db_);
}

// Must be called before any further SQLite call on this connection, since the detail text
// describes the most recent one. It returns false so that callers can write "return Fail(...)".
bool Table::Fail(int error, const char* what) {
  const char* detail = db_ ? sqlite3_errmsg(db_) : "no database";
  DbKitError(code_, error, what, path_.c_str(), detail);
  return false;
}

std::unique_ptr<Table> Table::Open(CODE4* code, const std::string& path, const TableLayout& layout,
                                   OpenMode mode) {
  if (!LayoutValid(layout)) {
    DbKitError(code, DBKIT_ERR_SCHEMA, "table description is not valid", path.c_str(), nullptr);
    return nullptr;
  }
  if (path.empty()) {
    DbKitError(code, DBKIT_ERR_OPEN, "no table path", nullptr, nullptr);
    return nullptr;
  }
  // From here on each early return destroys the table object, which closes whatever part of the
  // connection was opened.
  std::unique_ptr<Table> t(new Table(code, layout, path, mode));
  // The file is opened for writing and made when missing in every mode; a Read table is held back
  // from changes by Writable, not by SQLite. NOMUTEX leaves out the connection's own locking, so
  // two threads must not use one table at the same time.
  int rc = sqlite3_open_v2(path.c_str(), &t->db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    t->Fail(DBKIT_ERR_OPEN, "cannot open table");
    return nullptr;
  }
  sqlite3_extended_result_codes(t->db_, 1);
  sqlite3_busy_timeout(t->db_, code && code->busyTimeoutMs > 0 ? code->busyTimeoutMs : 10000);
  if (!t->Prepare()) return nullptr;
  // Remembers which file the path named after Prepare. When stat fails the inode stays 0, and
  // StillAtPath then answers false.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    t->device_ = uint64_t(st.st_dev);
    t->inode_ = uint64_t(st.st_ino);
  }
  return t;
}

bool Table::StillAtPath() const {
  struct stat st;
  return db_ && inode_ && ::stat(path_.c_str(), &st) == 0 && uint64_t(st.st_dev) == device_ &&
         uint64_t(st.st_ino) == inode_;
}

// Makes the table on first use and checks that the file holds this kind.
bool Table::Prepare() {
  // WAL lets readers go on while one program writes; FULL makes a commit
  // durable before the write is reported done.
  int lastRc = SQLITE_OK;
  // Answers the mode SQLite reports, or an empty text when the query fails, and leaves the result
  // code in lastRc for worthRetrying.
  auto journalMode = [&](const char* sql) {
    std::string mode;
    sqlite3_stmt* st = nullptr;
    lastRc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    if (lastRc == SQLITE_OK && (lastRc = sqlite3_step(st)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      mode = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(st);
    return mode;
  };
  // Only another program's lock is worth waiting for; a file that is no
  // database (or a damaged one) fails at once.
  auto worthRetrying = [&] {
    // Extended result codes are on, so the low byte holds the primary code: SQLITE_BUSY_RECOVERY
    // is 261, and 261 & 0xff is 5, SQLITE_BUSY. ROW, DONE and OK count as retryable because the
    // query ran but the mode was not yet WAL.
    int primary = lastRc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_ROW || primary == SQLITE_DONE ||
           primary == SQLITE_OK;
  };
  // Another program making the same table at the same moment may hold the
  // switch (the busy handler does not cover it); what counts is that the file
  // ends up in WAL mode, so try again for as long as the busy timeout.
  bool wal = false;
  // Up to 1000 tries with 10 ms between them make about 10 seconds, a fixed figure equal to the
  // default busy timeout.
  for (int tries = 0; tries < 1000 && !wal; ++tries) {
    // The second query asks for the mode without changing it, which catches the case where another
    // program completed the switch while this attempt failed.
    wal = journalMode("PRAGMA journal_mode=WAL") == "wal" || journalMode("PRAGMA journal_mode") == "wal";
    if (!wal && !worthRetrying()) break;
    if (!wal) sqlite3_sleep(10);
  }
  if (!wal) return Fail(DBKIT_ERR_OPEN, "cannot set the journal mode");
  sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  // Reads map the file instead of copying each page in.
  sqlite3_exec(db_, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);

  // The return value says whether the query worked, and the argument whether the table is there.
  // Keeping them apart stops a read failure from being taken for a new file.
  auto tableExists = [&](bool& exists) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?1", -1, &st,
                           nullptr) != SQLITE_OK)
      return false;
    sqlite3_bind_text(st, 1, layout_.name, -1, SQLITE_STATIC);
    bool ok = sqlite3_step(st) == SQLITE_ROW;
    exists = ok && sqlite3_column_int(st, 0) > 0;
    sqlite3_finalize(st);
    return ok;
  };
  // Answers -1 when the query fails, so with layout versions counted from 1 a failure ends in the
  // schema error below.
  auto userVersion = [&]() -> int {
    sqlite3_stmt* st = nullptr;
    int v = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
  };

  bool exists = false;
  if (!tableExists(exists)) return Fail(DBKIT_ERR_OPEN, "cannot read the table file");
  if (!exists) {
    // IMMEDIATE takes the write lock at the start. If two programs both found no table, the second
    // waits, and then IF NOT EXISTS turns its statements into no-ops.
    std::string sql = "BEGIN IMMEDIATE;";
    sql += "CREATE TABLE IF NOT EXISTS ";
    sql += layout_.name;
    // INTEGER PRIMARY KEY makes recno the rowid, which is what Append gets back from
    // sqlite3_last_insert_rowid. AUTOINCREMENT keeps numbers freed by Pack from being given out
    // again.
    sql += " (recno INTEGER PRIMARY KEY AUTOINCREMENT, deleted INTEGER NOT NULL DEFAULT 0, data BLOB NOT NULL";
    for (const auto& c : layout_.columns) {
      sql += ", ";
      sql += c.name;
      sql += c.type == ColumnType::Integer ? " INTEGER NOT NULL DEFAULT 0" : " TEXT NOT NULL DEFAULT ''";
    }
    sql += ");";
    // The selecting columns come first, then the sort keys, then recno, so one stretch of the
    // index holds a selection already sorted. With within {0} and keys {2} over columns a, b, c
    // the index is (a, c, recno). A descending order reads the same index backwards. Deleted
    // records are left out of it.
    for (const auto& o : layout_.orders) {
      sql += "CREATE INDEX IF NOT EXISTS " + IndexName(layout_, o.number) + " ON " + layout_.name + " (";
      for (int c : o.within) sql += std::string(layout_.columns[c].name) + ", ";
      for (int c : o.keys) sql += std::string(layout_.columns[c].name) + ", ";
      sql += "recno) WHERE deleted=0;";
    }
    // The version is set in the same transaction as the table, so no other program can see one
    // without the other.
    sql += "PRAGMA user_version=" + std::to_string(layout_.version) + ";COMMIT;";
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      // The message is copied and freed before ROLLBACK, which would replace the connection's own
      // error text; that is why Fail is not used here. The rollback is needed because sqlite3_exec
      // stops at the failing statement and can leave the transaction open.
      std::string e = err ? err : "";
      sqlite3_free(err);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      DbKitError(code_, DBKIT_ERR_OPEN, "cannot make the table", path_.c_str(), e.c_str());
      return false;
    }
  } else if (userVersion() != layout_.version) {
    return Fail(DBKIT_ERR_SCHEMA, "the file holds a table of another version");
  }
  return true;
}

// Finds or prepares the statement for this exact SQL text. A cached one comes back reset and
// without bindings, so a caller must be done with a statement before the same text is asked for
// again. The table keeps ownership; callers reset it but must not finalize it. Null means the
// failure has been reported.
sqlite3_stmt* Table::Statement(const std::string& sql) {
  for (auto& s : statements_)
    if (s.first == sql) {
      sqlite3_reset(s.second);
      sqlite3_clear_bindings(s.second);
      return s.second;
    }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    Fail(DBKIT_ERR_SCHEMA, "cannot prepare a statement");
    return nullptr;
  }
  statements_.emplace_back(sql, st);
  return st;
}

bool Table::Bind(sqlite3_stmt* st, int index, const Column& column, const Value& value) {
  // The column's type decides which half of the value is used. TRANSIENT makes SQLite copy the
  // text, so the value may go away before the step, and the explicit length keeps embedded zero
  // bytes.
  int rc = column.type == ColumnType::Integer
               ? sqlite3_bind_int64(st, index, value.i)
               : sqlite3_bind_text(st, index, value.s.data(), int(value.s.size()), SQLITE_TRANSIENT);
  return rc == SQLITE_OK;
}

// Binds one value per column to consecutive parameters starting at first; Append and Write pass 2
// because ?1 is the record itself. A row of the wrong length is refused before anything is bound.
bool Table::BindKeys(sqlite3_stmt* st, int first, const Row& keys) {
  if (keys.size() != layout_.columns.size()) return false;
  for (size_t i = 0; i < keys.size(); ++i)
    if (!Bind(st, first + int(i), layout_.columns[i], keys[i])) return false;
  return true;
}

bool Table::Writable(const char* what) {
  if (mode_ == OpenMode::Read) {
    DbKitError(code_, DBKIT_ERR_READONLY, what, path_.c_str(), "table opened for reading");
    return false;
  }
  return true;
}

// Each method that changes the table calls this first, because SQLite's data version does not
// change for writes made on the same connection.
void Table::ForgetCursor() { cursor_.valid = false; }

// The number changes when another connection has committed a change to the file. It is only
// comparable with earlier values from this same connection. On failure it is -1, which ReadNth
// does not accept for continuing.
int64_t Table::DataVersion() {
  if (!dataVersion_) dataVersion_ = Statement("PRAGMA data_version");
  sqlite3_stmt* st = dataVersion_;
  if (!st || sqlite3_step(st) != SQLITE_ROW) return -1;
  int64_t v = sqlite3_column_int64(st, 0);
  sqlite3_reset(st);
  return v;
}

int64_t Table::Append(const Row& keys, const uint8_t* record) {
  if (!record || !Writable("cannot store a record")) return -1;
  ForgetCursor();
  // With columns a and b this gives INSERT INTO t (data, a, b) VALUES (?1, ?2, ?3). The text is
  // the same on each call for a layout, so the statement is prepared once.
  std::string sql = std::string("INSERT INTO ") + layout_.name + " (data";
  for (const auto& c : layout_.columns) sql += std::string(", ") + c.name;
  sql += ") VALUES (?1";
  for (size_t i = 0; i < layout_.columns.size(); ++i) sql += ", ?" + std::to_string(i + 2);
  sql += ")";
  sqlite3_stmt* st = Statement(sql);
  if (!st) return -1;
  // STATIC means SQLite does not copy the record, so the caller's buffer must stay unchanged until
  // the step below. Statement clears this binding before the next use.
  sqlite3_bind_blob(st, 1, record, int(layout_.recordSize), SQLITE_STATIC);
  if (!BindKeys(st, 2, keys)) {
    DbKitError(code_, DBKIT_ERR_RECORD, "record keys do not fit the table", path_.c_str(), nullptr);
    return -1;
  }
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) {
    Fail(DBKIT_ERR_WRITE, "cannot store a record");
    return -1;
  }
  return sqlite3_last_insert_rowid(db_);
}

// False covers a missing or deleted record, which is not reported, as well as real failures, which
// are. The buffer must have room for the layout's recordSize bytes.
bool Table::Read(int64_t recordNumber, uint8_t* record) {
  if (!record) return false;
  sqlite3_stmt* st = Statement(std::string("SELECT data FROM ") + layout_.name + " WHERE recno=?1 AND deleted=0");
  if (!st) return false;
  sqlite3_bind_int64(st, 1, recordNumber);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE) {
    sqlite3_reset(st);
    return false;  // no such record: not an error of the kit
  }
  if (rc != SQLITE_ROW) {
    sqlite3_reset(st);
    return Fail(DBKIT_ERR_READ, "cannot read a record");
  }
  // The blob belongs to the statement and is gone after the reset, so it is copied out first. The
  // size test comes before the copy, which keeps a longer stored record from overrunning the
  // caller's buffer.
  const void* blob = sqlite3_column_blob(st, 0);
  const size_t size = size_t(sqlite3_column_bytes(st, 0));
  bool ok = blob && size == layout_.recordSize;
  if (ok) std::memcpy(record, blob, size);
  sqlite3_reset(st);
  if (!ok) DbKitError(code_, DBKIT_ERR_RECORD, "stored record has the wrong size", path_.c_str(), nullptr);
  return ok;
}

bool Table::Write(int64_t recordNumber, const Row& keys, const uint8_t* record) {
  if (!record || !Writable("cannot write a record")) return false;
  ForgetCursor();
  std::string sql = std::string("UPDATE ") + layout_.name + " SET data=?1";
  for (size_t i = 0; i < layout_.columns.size(); ++i)
    sql += std::string(", ") + layout_.columns[i].name + "=?" + std::to_string(i + 2);
  // The record number takes the parameter after the last column: with two columns, data is ?1, the
  // columns are ?2 and ?3, and recno is ?4.
  sql += " WHERE recno=?" + std::to_string(layout_.columns.size() + 2) + " AND deleted=0";
  sqlite3_stmt* st = Statement(sql);
  if (!st) return false;
  sqlite3_bind_blob(st, 1, record, int(layout_.recordSize), SQLITE_STATIC);
  if (!BindKeys(st, 2, keys)) {
    DbKitError(code_, DBKIT_ERR_RECORD, "record keys do not fit the table", path_.c_str(), nullptr);
    return false;
  }
  sqlite3_bind_int64(st, int(layout_.columns.size()) + 2, recordNumber);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return Fail(DBKIT_ERR_WRITE, "cannot write a record");
  // An update that matches no row still succeeds in SQLite. A missing or deleted record therefore
  // gives false here without a reported error.
  return sqlite3_changes(db_) == 1;
}

bool Table::MarkDeleted(int64_t recordNumber, bool deleted) {
  if (!Writable("cannot delete a record")) return false;
  ForgetCursor();
  // The second use of ?1 skips records already in the wanted state, so marking a deleted record
  // again changes no row and answers false. Setting the mark also takes the record out of the
  // order indexes, and clearing it puts it back.
  sqlite3_stmt* st = Statement(std::string("UPDATE ") + layout_.name + " SET deleted=?1 WHERE recno=?2 AND deleted<>?1");
  if (!st) return false;
  sqlite3_bind_int(st, 1, deleted ? 1 : 0);
  sqlite3_bind_int64(st, 2, recordNumber);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return Fail(DBKIT_ERR_WRITE, "cannot mark a record");
  return sqlite3_changes(db_) == 1;
}

// Also false for a record number that does not exist and for a failed query, so false does not
// prove that the record is there.
bool Table::IsDeleted(int64_t recordNumber) {
  sqlite3_stmt* st = Statement(std::string("SELECT deleted FROM ") + layout_.name + " WHERE recno=?1");
  if (!st) return false;
  sqlite3_bind_int64(st, 1, recordNumber);
  bool deleted = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != 0;
  sqlite3_reset(st);
  return deleted;
}

// Reads in two ways. A request for the position right after the last one read seeks past that
// record's keys in the index; any other request skips n entries with OFFSET, which costs more as n
// grows. Once position 4 has been read, 5 continues from it, while 4 or 6 counts from the start.
int64_t Table::ReadNth(int orderNumber, const Row& within, int64_t n, uint8_t* record) {
  if (!record || n < 0) return -1;
  const Order* order = FindOrder(layout_, orderNumber);
  if (!order) {
    DbKitError(code_, DBKIT_ERR_ORDER, "the table has no such order", path_.c_str(), nullptr);
    return -1;
  }
  if (within.size() != order->within.size()) {
    DbKitError(code_, DBKIT_ERR_ORDER, "order selection does not fit", path_.c_str(), nullptr);
    return -1;
  }
  // Compares just the half of each value that its column type uses; cols maps a position in the
  // row to the table's column.
  auto sameRow = [&](const Row& a, const Row& b, const std::vector<int>& cols) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      const Column& c = layout_.columns[cols[i]];
      if (c.type == ColumnType::Integer ? a[i].i != b[i].i : a[i].s != b[i].s) return false;
    }
    return true;
  };

  // One read transaction for the version check and the read, so both see
  // the same state of the table (and take the file's locks once).
  struct ReadTransaction {
    sqlite3_stmt* end = nullptr;
    ReadTransaction(sqlite3* db, sqlite3_stmt* begin, sqlite3_stmt* commit) {
      // Autocommit is off when a transaction is already open, for instance when a pack hook reads
      // this table. Then nothing is begun here and nothing committed, so the outer transaction is
      // left to its owner.
      if (begin && commit && sqlite3_get_autocommit(db) && sqlite3_step(begin) == SQLITE_DONE) end = commit;
      if (begin) sqlite3_reset(begin);
    }
    ~ReadTransaction() {
      if (end) {
        sqlite3_step(end);
        sqlite3_reset(end);
      }
    }
  } transaction(db_, Statement("BEGIN"), Statement("COMMIT"));
  const int64_t version = DataVersion();
  // All of these must hold, or the remembered record may no longer be the direct predecessor of
  // the n-th one. The version test finds other connections' writes; this table's own writes have
  // already cleared the valid flag.
  const bool next = cursor_.valid && cursor_.order == orderNumber && cursor_.n + 1 == n &&
                    cursor_.dataVersion == version && version >= 0 && sameRow(cursor_.within, within, order->within);

  // One statement per order and way of reading, made at first use.
  sqlite3_stmt*& slot = orderStatements_[{orderNumber, next}];
  if (!slot) {
    std::string sql = "SELECT recno, data";
    for (int c : order->keys) sql += std::string(", ") + layout_.columns[c].name;
    // INDEXED BY makes the prepare fail if the index is missing or cannot serve the query, instead
    // of falling back to a scan. The condition deleted=0 must stay literal, since it has to match
    // the one the index was made with.
    sql += std::string(" FROM ") + layout_.name + " INDEXED BY " + IndexName(layout_, orderNumber) + " WHERE deleted=0";
    int param = 1;
    for (int c : order->within) sql += std::string(" AND ") + layout_.columns[c].name + "=?" + std::to_string(param++);
    if (next) {
      // Compares whole tuples, with recno last to separate records with equal keys. For one within
      // column and two keys a, b this is (a, b, recno) > (?2, ?3, ?4); the loop runs one past the
      // keys to add the parameter for recno.
      sql += " AND (";
      for (int c : order->keys) sql += std::string(layout_.columns[c].name) + ", ";
      sql += order->descending ? "recno) < (" : "recno) > (";
      for (size_t i = 0; i <= order->keys.size(); ++i) sql += (i ? ", ?" : "?") + std::to_string(param++);
      sql += ")";
    }
    sql += " ORDER BY ";
    for (int c : order->keys) sql += std::string(layout_.columns[c].name) + (order->descending ? " DESC, " : ", ");
    sql += order->descending ? "recno DESC LIMIT 1" : "recno LIMIT 1";
    if (!next) sql += " OFFSET ?" + std::to_string(param);
    slot = Statement(sql);
  } else {
    sqlite3_reset(slot);
    sqlite3_clear_bindings(slot);
  }
  sqlite3_stmt* st = slot;
  if (!st) return -1;
  // Parameters are bound in the order the SQL numbered them: the selection, then either the last
  // record's keys and number or the offset.
  int p = 1;
  for (size_t i = 0; i < within.size(); ++i) Bind(st, p++, layout_.columns[order->within[i]], within[i]);
  if (next) {
    for (size_t i = 0; i < order->keys.size(); ++i) Bind(st, p++, layout_.columns[order->keys[i]], cursor_.keys[i]);
    sqlite3_bind_int64(st, p++, cursor_.recordNumber);
  } else {
    sqlite3_bind_int64(st, p, n);
  }
  int rc = sqlite3_step(st);
  // DONE means the order has no n-th record, an ordinary end that is not reported. Either way the
  // cursor is dropped, so the next call counts from the start.
  if (rc != SQLITE_ROW) {
    sqlite3_reset(st);
    ForgetCursor();
    if (rc != SQLITE_DONE) Fail(DBKIT_ERR_READ, "cannot read in order");
    return -1;
  }
  const int64_t recno = sqlite3_column_int64(st, 0);
  const void* blob = sqlite3_column_blob(st, 1);
  const size_t size = size_t(sqlite3_column_bytes(st, 1));
  if (!blob || size != layout_.recordSize) {
    sqlite3_reset(st);
    ForgetCursor();
    DbKitError(code_, DBKIT_ERR_RECORD, "stored record has the wrong size", path_.c_str(), nullptr);
    return -1;
  }
  std::memcpy(record, blob, size);
  // The cursor is set only after a complete read. It takes the version seen in this transaction,
  // so a later commit by another connection makes the next comparison fail.
  cursor_.valid = true;
  cursor_.order = orderNumber;
  cursor_.within = within;
  cursor_.n = n;
  cursor_.recordNumber = recno;
  cursor_.dataVersion = version;
  cursor_.keys.clear();
  for (size_t i = 0; i < order->keys.size(); ++i) {
    const Column& c = layout_.columns[order->keys[i]];
    // Result columns 0 and 1 are recno and data, so the sort keys start at 2.
    const int col = int(i) + 2;
    if (c.type == ColumnType::Integer) {
      cursor_.keys.push_back(Value::Int(sqlite3_column_int64(st, col)));
    } else {
      const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      cursor_.keys.push_back(Value::Text(std::string(s ? s : "", size_t(sqlite3_column_bytes(st, col)))));
    }
  }
  sqlite3_reset(st);
  return recno;
}

// Filters are joined with AND, and an empty list counts all undeleted records. Filter i is
// parameter i + 1 in both loops, so they must walk the list in the same order.
int64_t Table::Count(const std::vector<Filter>& filters) {
  std::string sql = std::string("SELECT count(*) FROM ") + layout_.name + " WHERE deleted=0";
  int param = 1;
  for (const auto& f : filters) {
    if (f.column < 0 || f.column >= int(layout_.columns.size())) {
      DbKitError(code_, DBKIT_ERR_ORDER, "count condition does not fit", path_.c_str(), nullptr);
      return -1;
    }
    const std::string col = layout_.columns[f.column].name;
    const std::string ph = "?" + std::to_string(param++);
    switch (f.kind) {
      case Filter::Equals: sql += " AND " + col + "=" + ph; break;
      // With the mask 6, a column value of 9 meets BitsClear because 9 & 6 is 0. A value of 12
      // meets BitsSet because 12 & 6 is 4; one shared bit is enough.
      case Filter::BitsClear: sql += " AND (" + col + " & " + ph + ")=0"; break;
      case Filter::BitsSet: sql += " AND (" + col + " & " + ph + ")<>0"; break;
    }
  }
  sqlite3_stmt* st = Statement(sql);
  if (!st) return -1;
  for (size_t i = 0; i < filters.size(); ++i) {
    const auto& f = filters[i];
    if (f.kind == Filter::Equals)
      Bind(st, int(i) + 1, layout_.columns[f.column], f.value);
    else
      sqlite3_bind_int64(st, int(i) + 1, f.value.i);
  }
  int64_t count = -1;
  if (sqlite3_step(st) == SQLITE_ROW)
    count = sqlite3_column_int64(st, 0);
  else
    Fail(DBKIT_ERR_READ, "cannot count records");
  sqlite3_reset(st);
  return count;
}

int64_t Table::CountAll() {
  sqlite3_stmt* st = Statement(std::string("SELECT count(*) FROM ") + layout_.name);
  if (!st) return -1;
  int64_t count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_reset(st);
  if (count < 0) Fail(DBKIT_ERR_READ, "cannot count records");
  return count;
}

int64_t Table::Pack() {
  if (!Writable("cannot pack the table")) return -1;
  ForgetCursor();
  // Taking the write lock before counting keeps other programs from adding or marking records
  // until the commit.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail(DBKIT_ERR_WRITE, "cannot pack the table");
    return -1;
  }
  // Fail comes before ROLLBACK because it reads the connection's error text, which the rollback
  // would overwrite. Every failure after this point must leave through here, or the transaction
  // would stay open.
  auto rollback = [&](const char* what) -> int64_t {
    Fail(DBKIT_ERR_WRITE, what);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return -1;
  };
  // The count is taken once, inside the transaction, so it matches the
  // records walked.
  const int64_t count = CountAll();
  if (count < 0) return rollback("cannot pack the table");
  // Hook and user value are read once, so changing them in the control record during the walk has
  // no effect on this pack.
  const PACKHOOKPROC hook = code_ ? code_->packHook : nullptr;
  const int32_t user = code_ ? code_->packUserValue : 0;
  sqlite3_stmt* walk = nullptr;
  const std::string walkSql = std::string("SELECT recno, deleted FROM ") + layout_.name + " ORDER BY recno";
  if (sqlite3_prepare_v2(db_, walkSql.c_str(), -1, &walk, nullptr) != SQLITE_OK)
    return rollback("cannot pack the table");
  // The numbers are collected first and deleted after the walk has ended, so no row is removed
  // under the open SELECT.
  std::vector<int64_t> doomed;
  int64_t position = 0;
  int rc;
  // With records 1, 2 and 3, of which 2 is marked, the hook gets positions 1, 2 and 3 with the
  // count 3, doomed holds 2, and the answer is 1. The position differs from the record number once
  // an earlier pack has left gaps.
  while ((rc = sqlite3_step(walk)) == SQLITE_ROW) {
    ++position;
    if (hook) hook(int32_t(position), int32_t(count), user);
    if (sqlite3_column_int(walk, 1) != 0) doomed.push_back(sqlite3_column_int64(walk, 0));
  }
  sqlite3_finalize(walk);
  // Any end other than DONE means the walk broke off, and the list of marked records may be
  // incomplete.
  if (rc != SQLITE_DONE) return rollback("cannot pack the table");
  sqlite3_stmt* del = Statement(std::string("DELETE FROM ") + layout_.name + " WHERE recno=?1");
  if (!del) return rollback("cannot pack the table");
  // The deletions share the one transaction, so a failure at any record brings back those already
  // deleted.
  for (int64_t r : doomed) {
    sqlite3_reset(del);
    sqlite3_bind_int64(del, 1, r);
    if (sqlite3_step(del) != SQLITE_DONE) {
      sqlite3_reset(del);
      return rollback("cannot pack the table");
    }
  }
  sqlite3_reset(del);
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return rollback("cannot pack the table");
  return int64_t(doomed.size());
}

}  // namespace dbkit
