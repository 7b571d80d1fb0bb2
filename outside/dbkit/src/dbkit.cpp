/*
 * Stores fixed-size records in one SQLite table per file and reads them back by number or by
 * position in an order. Open checks the layout, opens the file and has Prepare make or check the
 * table; afterwards the methods build SQL text from the layout and fetch compiled statements
 * through Statement, which caches them by that text. Positional reads share three pieces of state:
 * the scan (a read transaction and the statement stepped in it), the cursor (the last record read)
 * and the samples (known positions to seek from). Append, Write, MarkDeleted and Pack call
 * ForgetCursor first, which drops all three, so a write never runs inside the scan's transaction.
 * SQLite failures go through Fail, which adds the path and SQLite's own message before DbKitError
 * passes them to the hook.
 */
#include "dbkit.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The memset wipes installed hooks and their user values too, so a second call on a live record
// disconnects them.
void DbKitInit(CODE4* code) {
  if (!code) return;
  std::memset(code, 0, sizeof *code);
  code->busyTimeoutMs = 10000;
}

// The code is stored before the hook runs, and nothing in the kit resets it after a later success.
// A caller that tests errorCode must clear it beforehand.
int DbKitError(CODE4* code, int error, const char* text1, const char* text2, const char* text3) {
  if (code) code->errorCode = error;
  E4HOOK(code, error, text1, text2, text3);
  return error;
}

// _Exit runs no destructors and no exit handlers, so open tables are not closed and buffered
// output may be lost; that is why standard error is flushed by hand. The process ends with status
// 3.
void DbKitSevereError(int error, const char* text) {
  E4HOOK(nullptr, error, text, nullptr, nullptr);
  std::fprintf(stderr, "%s\n", text ? text : "database kit: severe error");
  std::fflush(stderr);
  std::_Exit(3);
}

namespace dbkit {

// Names go into SQL text unquoted, so the test is strict: "item_2" passes, "2item", "a-b" and an
// empty name fail. The casts matter because the ctype functions are undefined for negative char
// values.
bool ValidIdentifier(const char* name) {
  if (!name || !*name) return false;
  if (!(std::isalpha((unsigned char)name[0]) || name[0] == '_')) return false;
  for (const char* p = name; *p; ++p)
    if (!(std::isalnum((unsigned char)*p) || *p == '_')) return false;
  return true;
}

namespace {

// A minus sign cannot stand in an identifier, so negative order numbers get their own prefix: for
// a table named t, order 2 gives t_o2 and order -2 gives t_on2. Prepare makes the indexes under
// these names and the read statements ask for them by name, so changing the scheme breaks files
// already made.
std::string IndexName(const TableLayout& layout, int order) {
  return std::string(layout.name) + (order < 0 ? "_on" : "_o") + std::to_string(order < 0 ? -order : order);
}

// The result points into the layout, so it lives as long as the layout does. With duplicate
// numbers the first order wins.
const Order* FindOrder(const TableLayout& layout, int number) {
  for (const auto& o : layout.orders)
    if (o.number == number) return &o;
  return nullptr;
}

// Open runs this before anything else, so the rest of the class can index layout_.columns through
// an order's lists without checking again.
bool LayoutValid(const TableLayout& layout) {
  if (!ValidIdentifier(layout.name) || layout.recordSize == 0) return false;
  for (const auto& c : layout.columns) {
    if (!ValidIdentifier(c.name)) return false;
    // These three names belong to the kit's own columns in the CREATE TABLE statement.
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

// The order matters: EndScan may still need a cached statement to commit, the statements must be
// finalized before the connection closes, and dataVersion_ and orderStatements_ merely borrow
// pointers from statements_, so they are not finalized a second time.
Table::~Table() {
  EndScan();
  for (auto& s : statements_) sqlite3_finalize(s.second);
  if (db_) sqlite3_close_v2(db_);
}

// Returns false so that a bool method can report and leave in one statement. The detail is
// SQLite's latest message on this connection, so call it before running further SQL.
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
  // SQLite would take an empty name as a request for a temporary database that vanishes on close.
  if (path.empty()) {
    DbKitError(code, DBKIT_ERR_OPEN, "no table path", nullptr, nullptr);
    return nullptr;
  }
  // From here on each early return destroys t, which also closes a connection that failed halfway.
  std::unique_ptr<Table> t(new Table(code, layout, path, mode));
  // The file is opened for writing and created whatever the mode, because Prepare may have to make
  // the table; a Read table is held back by Writable instead. NOMUTEX leaves out SQLite's locking
  // of the connection, so one table must not be used by two threads at once.
  int rc = sqlite3_open_v2(path.c_str(), &t->db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    t->Fail(DBKIT_ERR_OPEN, "cannot open table");
    return nullptr;
  }
  // With extended codes on, a result carries more than the primary code, which is why Prepare
  // masks lastRc before comparing it.
  sqlite3_extended_result_codes(t->db_, 1);
  sqlite3_busy_timeout(t->db_, code && code->busyTimeoutMs > 0 ? code->busyTimeoutMs : 10000);
  if (!t->Prepare()) return nullptr;
  // Taken after Prepare, when the file exists. If stat fails, inode_ stays 0 and StillAtPath
  // answers false, so the table is simply not reused.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    t->device_ = uint64_t(st.st_dev);
    t->inode_ = uint64_t(st.st_ino);
  }
  return t;
}

// Device and inode together identify a file: one deleted and made again under the same path
// normally differs in them, while a write to the same file leaves them alone.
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
    int primary = lastRc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_ROW || primary == SQLITE_DONE ||
           primary == SQLITE_OK;
  };
  // Another program making the same table at the same moment may hold the
  // switch (the busy handler does not cover it); what counts is that the file
  // ends up in WAL mode, so try again for as long as the busy timeout.
  bool wal = false;
  // 1000 tries with 10 ms of sleep between them come to about 10 seconds, the same as the kit's
  // default busy timeout.
  for (int tries = 0; tries < 1000 && !wal; ++tries) {
    wal = journalMode("PRAGMA journal_mode=WAL") == "wal" || journalMode("PRAGMA journal_mode") == "wal";
    if (!wal && !worthRetrying()) break;
    if (!wal) sqlite3_sleep(10);
  }
  if (!wal) return Fail(DBKIT_ERR_OPEN, "cannot set the journal mode");
  // This setting belongs to the connection and is not stored in the file, so it has to be made at
  // each open.
  sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  // Reads map the file instead of copying each page in.
  sqlite3_exec(db_, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);

  // Success and existence are kept apart: a false return means the file could not be read, and the
  // table must not be created on the strength of that.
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
  // Answers -1 when the version cannot be read, which then fails the comparison with a layout
  // version of 1 or more just as a different version would.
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
    // BEGIN IMMEDIATE takes the write lock at once. If two programs both found no table, the
    // second waits here and its IF NOT EXISTS statements then change nothing. Table, indexes and
    // user_version are committed together, so no reader meets a table without its version.
    // AUTOINCREMENT keeps the numbers of packed records from being given out again.
    std::string sql = "BEGIN IMMEDIATE;";
    sql += "CREATE TABLE IF NOT EXISTS ";
    sql += layout_.name;
    sql += " (recno INTEGER PRIMARY KEY AUTOINCREMENT, deleted INTEGER NOT NULL DEFAULT 0, data BLOB NOT NULL";
    for (const auto& c : layout_.columns) {
      sql += ", ";
      sql += c.name;
      sql += c.type == ColumnType::Integer ? " INTEGER NOT NULL DEFAULT 0" : " TEXT NOT NULL DEFAULT ''";
    }
    sql += ");";
    // The index columns follow the way orders are read: the within columns first, so a selection
    // is one contiguous stretch, then the sort keys, then recno to settle ties. The index holds
    // undeleted records only, so marking a record deleted takes it out of each order at once.
    for (const auto& o : layout_.orders) {
      sql += "CREATE INDEX IF NOT EXISTS " + IndexName(layout_, o.number) + " ON " + layout_.name + " (";
      for (int c : o.within) sql += std::string(layout_.columns[c].name) + ", ";
      for (int c : o.keys) sql += std::string(layout_.columns[c].name) + ", ";
      sql += "recno) WHERE deleted=0;";
    }
    sql += "PRAGMA user_version=" + std::to_string(layout_.version) + ";COMMIT;";
    char* err = nullptr;
    // The message is copied before the ROLLBACK, which would replace the connection's error text;
    // that is also why this branch calls DbKitError itself and not Fail.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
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

// The cache is searched by exact SQL text, and a hit is reset and its bindings cleared. Two uses
// of the same text therefore cannot overlap: the second would rewind the first. The returned
// statement belongs to statements_ and must not be finalized by the caller.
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

// SQLITE_TRANSIENT makes SQLite copy the text. A scan's statement goes on being stepped in later
// ReadNth calls, when the Row it was bound from may be gone.
bool Table::Bind(sqlite3_stmt* st, int index, const Column& column, const Value& value) {
  int rc = column.type == ColumnType::Integer
               ? sqlite3_bind_int64(st, index, value.i)
               : sqlite3_bind_text(st, index, value.s.data(), int(value.s.size()), SQLITE_TRANSIENT);
  return rc == SQLITE_OK;
}

// Expects one value for each layout column, in layout order. A Row of another length is refused
// before anything is bound.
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
  // Ends a scan's read transaction. Inside it the INSERT would not be committed until the scan
  // ended, and the record's number would be returned before the record was durable.
  ForgetCursor();
  // With columns a and b on a table t this gives INSERT INTO t (data, a, b) VALUES (?1, ?2, ?3):
  // the record is parameter 1 and the keys start at 2.
  std::string sql = std::string("INSERT INTO ") + layout_.name + " (data";
  for (const auto& c : layout_.columns) sql += std::string(", ") + c.name;
  sql += ") VALUES (?1";
  for (size_t i = 0; i < layout_.columns.size(); ++i) sql += ", ?" + std::to_string(i + 2);
  sql += ")";
  sqlite3_stmt* st = Statement(sql);
  if (!st) return -1;
  // The record is bound without a copy, so the caller's buffer must stay put until the step below.
  // The leftover pointer does no harm later, because Statement clears the bindings before the next
  // use.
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
  // The row id is kept per connection, so an insert by another program in between does not change
  // it.
  return sqlite3_last_insert_rowid(db_);
}

// If a scan is open, this read sees the scan's state of the table, not what other programs have
// written since.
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
  // The blob pointer is valid until the statement is stepped or reset, so the copy comes before
  // the reset. A stored size that differs from recordSize is refused, leaving the caller's buffer
  // untouched.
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
  // With three columns the data is ?1, the columns are ?2 to ?4 and the record number is ?5.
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
  // A missing or deleted record matches no row and gives false with no error reported. SQLite
  // counts a matched row even when the new values equal the old, so rewriting the same record
  // still gives true.
  return sqlite3_changes(db_) == 1;
}

bool Table::MarkDeleted(int64_t recordNumber, bool deleted) {
  if (!Writable("cannot delete a record")) return false;
  ForgetCursor();
  // The last condition skips records already in the wanted state, so marking a record twice gives
  // true and then false. The data stays in place until Pack, and clearing the mark brings the
  // record back into the orders.
  sqlite3_stmt* st = Statement(std::string("UPDATE ") + layout_.name + " SET deleted=?1 WHERE recno=?2 AND deleted<>?1");
  if (!st) return false;
  sqlite3_bind_int(st, 1, deleted ? 1 : 0);
  sqlite3_bind_int64(st, 2, recordNumber);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return Fail(DBKIT_ERR_WRITE, "cannot mark a record");
  return sqlite3_changes(db_) == 1;
}

// False covers a live record, a number that does not exist and a failed read alike.
bool Table::IsDeleted(int64_t recordNumber) {
  sqlite3_stmt* st = Statement(std::string("SELECT deleted FROM ") + layout_.name + " WHERE recno=?1");
  if (!st) return false;
  sqlite3_bind_int64(st, 1, recordNumber);
  bool deleted = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != 0;
  sqlite3_reset(st);
  return deleted;
}

namespace {
// Records between two samples of an order read at random.
constexpr int64_t kSampleStep = 16;
}  // namespace

// Compares the field that the column's type uses and ignores the other. Two empty rows are equal
// for an order with no within columns, so such an order has a single selection.
bool Table::SameRow(const Row& a, const Row& b, const std::vector<int>& cols) const {
  if (a.size() != b.size() || a.size() != cols.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Column& c = layout_.columns[cols[i]];
    if (c.type == ColumnType::Integer ? a[i].i != b[i].i : a[i].s != b[i].s) return false;
  }
  return true;
}

namespace {

// The text is fetched before its byte count, so the count is that of the UTF-8 form being copied.
// Taking the length from SQLite keeps embedded zero bytes.
Value ColumnValue(sqlite3_stmt* st, int col, ColumnType type) {
  if (type == ColumnType::Integer) return Value::Int(sqlite3_column_int64(st, col));
  const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return Value::Text(std::string(s ? s : "", size_t(sqlite3_column_bytes(st, col))));
}

// Compares in place without building a Value, because BuildSamples calls it for the records of a
// whole selection.
bool ColumnEquals(sqlite3_stmt* st, int col, ColumnType type, const Value& v) {
  if (type == ColumnType::Integer) return sqlite3_column_int64(st, col) == v.i;
  const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  const size_t n = size_t(sqlite3_column_bytes(st, col));
  return n == v.s.size() && (n == 0 || std::memcmp(s, v.s.data(), n) == 0);
}

}  // namespace

// Statements are kept by order, seek and direction, and the values are bound later by
// StartStatement in the order the parameters are numbered here: within values, keys, record number
// (ties only), offset. A failed preparation leaves the slot null, so the next call tries again.
sqlite3_stmt* Table::OrderStatement(const Order& order, Seek seek, bool forward) {
  sqlite3_stmt*& slot = orderStatements_[{order.number, int(seek), forward}];
  if (slot) return slot;
  // Ascending in this direction: the order's way forward, the other way back.
  const bool up = forward != order.descending;
  // An ascending order read forward and a descending one read backward both go up the index; the
  // other two combinations go down it, with DESC on each sort column and the comparisons turned
  // round.
  const char* dir = up ? "" : " DESC";
  std::string sql = "SELECT recno, data";
  for (int c : order.keys) sql += std::string(", ") + layout_.columns[c].name;
  // deleted=0 must stay in the text: the index is partial on that condition, and INDEXED BY makes
  // the preparation fail when the index cannot be used.
  sql += std::string(" FROM ") + layout_.name + " INDEXED BY " + IndexName(layout_, order.number) + " WHERE deleted=0";
  int param = 1;
  for (int c : order.within) sql += std::string(" AND ") + layout_.columns[c].name + "=?" + std::to_string(param++);
  auto keyList = [&](bool placeholders) {
    std::string list;
    for (size_t i = 0; i < order.keys.size(); ++i) {
      if (i) list += ", ";
      list += placeholders ? "?" + std::to_string(param++) : std::string(layout_.columns[order.keys[i]].name);
    }
    return list;
  };
  if (seek == kFrom || seek == kAfter) {
    // A row value over the whole key, so SQLite seeks on all of it.
    sql += " AND (" + keyList(false) + ") " + (up ? ">" : "<") + (seek == kFrom ? "= (" : " (");
    sql += keyList(true) + ")";
  } else if (seek == kTies) {
    // Equal keys and a range on the record number: a seek on the whole index
    // entry (a row value ending in the record number would seek on the keys
    // only and walk every record sharing them).
    for (int c : order.keys) sql += std::string(" AND ") + layout_.columns[c].name + "=?" + std::to_string(param++);
    sql += std::string(" AND recno") + (up ? ">?" : "<?") + std::to_string(param++);
  }
  // A ties statement has its keys fixed by equality, so sorting by recno is enough there. LIMIT -1
  // means no limit and is present because SQLite's grammar takes OFFSET after a LIMIT.
  sql += " ORDER BY ";
  if (seek != kTies)
    for (int c : order.keys) sql += std::string(layout_.columns[c].name) + dir + ", ";
  sql += std::string("recno") + dir + " LIMIT -1 OFFSET ?" + std::to_string(param);
  slot = Statement(sql);
  return slot;
}

// Opens the scan if it is not open yet. Positions are counts of records, so reads outside one
// transaction could skip or repeat a record when another program writes between them.
bool Table::BeginScan() {
  if (scan_.open) return true;
  // Inside a transaction of the owner's (none today) the reads are its.
  scan_.began = false;
  // Autocommit is off while a transaction is open, and SQLite refuses a BEGIN inside another.
  // began remembers who started it, so EndScan commits its own transaction only.
  if (sqlite3_get_autocommit(db_)) {
    sqlite3_stmt* begin = Statement("BEGIN");
    if (!begin) return false;
    const int rc = sqlite3_step(begin);
    sqlite3_reset(begin);
    if (rc != SQLITE_DONE) return Fail(DBKIT_ERR_READ, "cannot begin reading");
    scan_.began = true;
  }
  scan_.open = true;
  // The first read fixes the state the transaction sees.
  scan_.version = DataVersion();
  if (scan_.version < 0) {
    EndScan();
    return Fail(DBKIT_ERR_READ, "cannot begin reading");
  }
  return true;
}

// Takes the keys of the record the scan's statement is on into the cursor,
// before the statement moves or ends.
void Table::KeepPosition() {
  if (!scan_.st || !cursor_.valid) return;
  const Order* order = FindOrder(layout_, cursor_.order);
  if (!order) return;
  cursor_.keys.clear();
  for (size_t i = 0; i < order->keys.size(); ++i)
    cursor_.keys.push_back(ColumnValue(scan_.st, int(i) + 2, layout_.columns[order->keys[i]].type));
}

// KeepPosition must come first, because the reset discards the row it reads from. The cursor and
// samples survive, and the next scan may use them if the data version has not changed.
void Table::EndScan() {
  KeepPosition();
  if (scan_.st) sqlite3_reset(scan_.st);
  scan_.st = nullptr;
  if (!scan_.open) return;
  scan_.open = false;
  // After some errors SQLite ends the transaction by itself; autocommit is then on again and a
  // COMMIT would fail.
  if (!scan_.began || sqlite3_get_autocommit(db_)) return;
  if (sqlite3_stmt* commit = Statement("COMMIT")) {
    sqlite3_step(commit);
    sqlite3_reset(commit);
  }
}

void Table::ForgetCursor() {
  EndScan();
  cursor_.valid = false;
  samples_.valid = false;
  farReads_.seen = false;
}

// Points the scan at a freshly bound statement without stepping it; StepScan fetches the first
// record. keys may be null for kStart alone, and recno is used by kTies alone.
bool Table::StartStatement(const Order& order, Seek seek, bool forward, const Row& within, const Row* keys,
                           int64_t recno, int64_t offset) {
  if (scan_.st) sqlite3_reset(scan_.st);
  scan_.st = nullptr;
  sqlite3_stmt* st = OrderStatement(order, seek, forward);
  if (!st) return false;
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  int p = 1;
  for (size_t i = 0; i < within.size(); ++i) Bind(st, p++, layout_.columns[order.within[i]], within[i]);
  if (seek != kStart) {
    for (size_t i = 0; i < order.keys.size(); ++i) Bind(st, p++, layout_.columns[order.keys[i]], (*keys)[i]);
    if (seek == kTies) sqlite3_bind_int64(st, p++, recno);
  }
  sqlite3_bind_int64(st, p, offset);
  scan_.st = st;
  scan_.forward = forward;
  // With no sort keys the range on recno already covers the rest of the order, so there is no
  // following group to go on to.
  scan_.ties = seek == kTies && !order.keys.empty();
  if (scan_.ties) {
    scan_.group = *keys;
    scan_.within = within;
  }
  return true;
}

// Steps the scan's statement to its next record: 1 and the record, 0 at the
// end of the order, -1 on an error.
int Table::StepScan(const Order& order, uint8_t* record, int64_t* recno) {
  for (;;) {
    sqlite3_stmt* st = scan_.st;
    if (!st) return 0;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const void* blob = sqlite3_column_blob(st, 1);
      const size_t size = size_t(sqlite3_column_bytes(st, 1));
      if (!blob || size != layout_.recordSize) {
        DbKitError(code_, DBKIT_ERR_RECORD, "stored record has the wrong size", path_.c_str(), nullptr);
        return -1;
      }
      std::memcpy(record, blob, size);
      *recno = sqlite3_column_int64(st, 0);
      return 1;
    }
    if (rc != SQLITE_DONE) {
      Fail(DBKIT_ERR_READ, "cannot read in order");
      return -1;
    }
    if (!scan_.ties) {
      sqlite3_reset(st);
      scan_.st = nullptr;
      return 0;
    }
    // Past the records sharing the keys: on to the greater keys.
    const Row group = scan_.group;
    const Row within = scan_.within;
    if (!StartStatement(order, kAfter, scan_.forward, within, &group, 0, 0)) return -1;
  }
}

// Walks the whole selection through the index once, without fetching record data, and stores a
// position about every kSampleStep records. It must run inside an open scan, since the result is
// labelled with the scan's version.
bool Table::BuildSamples(const Order& order, const Row& within) {
  samples_.valid = false;
  samples_.at.clear();
  samples_.count = 0;
  std::string sql = "SELECT recno";
  for (int c : order.keys) sql += std::string(", ") + layout_.columns[c].name;
  sql += std::string(" FROM ") + layout_.name + " INDEXED BY " + IndexName(layout_, order.number) + " WHERE deleted=0";
  int param = 1;
  for (int c : order.within) sql += std::string(" AND ") + layout_.columns[c].name + "=?" + std::to_string(param++);
  sql += " ORDER BY ";
  for (int c : order.keys) sql += std::string(layout_.columns[c].name) + (order.descending ? " DESC, " : ", ");
  sql += order.descending ? "recno DESC" : "recno";
  sqlite3_stmt* st = Statement(sql);
  if (!st) return false;
  for (size_t i = 0; i < within.size(); ++i) Bind(st, int(i) + 1, layout_.columns[order.within[i]], within[i]);
  Row keys;  // of the run of equal keys the walk is in
  int64_t position = 0, lastSample = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    bool groupStart = position == 0;
    if (!groupStart)
      for (size_t i = 0; i < order.keys.size() && !groupStart; ++i)
        groupStart = !ColumnEquals(st, int(i) + 1, layout_.columns[order.keys[i]].type, keys[i]);
    if (groupStart) {
      // In place, so the walk does not allocate for every record.
      keys.resize(order.keys.size());
      for (size_t i = 0; i < order.keys.size(); ++i) {
        const int col = int(i) + 1;
        if (layout_.columns[order.keys[i]].type == ColumnType::Integer) {
          keys[i].i = sqlite3_column_int64(st, col);
        } else {
          const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
          keys[i].s.assign(text ? text : "", size_t(sqlite3_column_bytes(st, col)));
        }
      }
    }
    // A sample inside a run covers that run only, so the run's end gets one.
    const bool afterInside = !samples_.at.empty() && !samples_.at.back().groupStart;
    // With keys all different, samples fall at 0, 16, 32 and so on. If one run of equal keys
    // covers positions 10 to 19, position 16 gets a sample inside the run, position 20 gets one
    // because a new run starts there, and the next follows at 36. Without the one at 20, a seek to
    // position 22 would skip 6 ties from 16, where only 4 are left.
    if (position == 0 || position - lastSample >= kSampleStep || (groupStart && afterInside)) {
      samples_.at.push_back({position, keys, sqlite3_column_int64(st, 0), groupStart});
      lastSample = position;
    }
    ++position;
  }
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return Fail(DBKIT_ERR_READ, "cannot read in order");
  samples_.valid = true;
  samples_.order = order.number;
  samples_.within = within;
  samples_.version = scan_.version;
  samples_.count = position;
  return true;
}

// Picks the cheapest way to position n: step the running statement, restart beside the cursor,
// count from the start, or seek to a sample. Past the end it answers -1 without reporting an
// error, and the read transaction stays open until EndScan or a write.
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
  // Reading the first record starts a new scan, which sees other programs'
  // writes.
  if (n == 0) EndScan();
  if (!BeginScan()) return -1;

  // The cursor helps only for the same order and selection, and only one record either way: from n
  // = 20 that is 19 or 21. Other positions are sought afresh and read forward.
  const bool sameSelection = cursor_.valid && cursor_.order == orderNumber && SameRow(cursor_.within, within, order->within);
  const bool adjacent = sameSelection && (n == cursor_.n + 1 || n == cursor_.n - 1);
  const bool forward = !adjacent || n == cursor_.n + 1;
  // The record the cursor is on is this state's when the scan's statement is
  // on it, or when nobody has written since it was read.
  const bool onRecord = adjacent && (scan_.st || cursor_.dataVersion == scan_.version);

  bool started = true;
  if (onRecord && scan_.st && scan_.forward == forward) {
    // The next record in the direction being read: one step.
  } else if (onRecord) {
    // The direction has changed, or the last scan ended on this record. The keys are saved if a
    // statement is still on it, then the walk restarts just past the cursor's record number among
    // its ties.
    KeepPosition();
    const Row keys = cursor_.keys;
    started = StartStatement(*order, kTies, forward, within, &keys, cursor_.recordNumber, 0);
  } else if (n < kSampleStep) {
    // Near the start, skipping fewer than kSampleStep entries costs no more than a seek to a
    // sample would.
    started = StartStatement(*order, kStart, true, within, nullptr, 0, n);
  } else if (!(samples_.valid && samples_.order == orderNumber && samples_.version == scan_.version &&
               SameRow(samples_.within, within, order->within)) &&
             !(farReads_.order == orderNumber && farReads_.version == scan_.version && farReads_.seen)) {
    // The first jump in a state of the table counts its way there, as
    // cheap as it gets once; a second one makes the samples.
    farReads_ = {orderNumber, scan_.version, true};
    started = StartStatement(*order, kStart, true, within, nullptr, 0, n);
  } else {
    if (!samples_.valid || samples_.order != orderNumber || samples_.version != scan_.version ||
        !SameRow(samples_.within, within, order->within)) {
      if (scan_.st) sqlite3_reset(scan_.st);
      scan_.st = nullptr;
      if (!BuildSamples(*order, within)) {
        cursor_.valid = false;
        return -1;
      }
    }
    // The samples were counted in the state this scan sees, so a position past the end is known
    // without running a statement.
    if (n >= samples_.count) {
      if (scan_.st) sqlite3_reset(scan_.st);
      scan_.st = nullptr;
      cursor_.valid = false;
      return -1;
    }
    // The last sample at or before n.
    size_t lo = 0, hi = samples_.at.size();
    while (hi - lo > 1) {
      const size_t mid = (lo + hi) / 2;
      (samples_.at[mid].position <= n ? lo : hi) = mid;
    }
    const Sample& s = samples_.at[lo];
    // With samples at 0, 16, 20 and 36, n = 40 seeks to the one at 36 and skips 4. For a sample
    // inside a run the record number is moved by one against the reading direction, because the
    // ties comparison is strict and would otherwise leave out the sample's own record.
    const int64_t skip = n - s.position;
    if (s.position == 0)
      started = StartStatement(*order, kStart, true, within, nullptr, 0, n);
    else if (s.groupStart)
      started = StartStatement(*order, kFrom, true, within, &s.keys, 0, skip);
    else  // from the sample's own record on
      started = StartStatement(*order, kTies, true, within, &s.keys,
                               order->descending ? s.recordNumber + 1 : s.recordNumber - 1, skip);
  }
  int64_t recno = -1;
  const int got = started ? StepScan(*order, record, &recno) : -1;
  // A half-started statement must not stay in the scan: the next call would take it to be standing
  // on the cursor's record.
  if (got != 1) {
    if (scan_.st) sqlite3_reset(scan_.st);
    scan_.st = nullptr;
    cursor_.valid = false;
    return -1;
  }
  // The selection is copied when it changes and not on each step.
  if (!sameSelection) {
    cursor_.order = orderNumber;
    cursor_.within = within;
  }
  cursor_.valid = true;
  cursor_.n = n;
  cursor_.recordNumber = recno;
  cursor_.dataVersion = scan_.version;
  return recno;
}

// Each filter takes the parameter number of its place in the list, so the building loop and the
// binding loop must run in the same order. With no filters this counts all undeleted records.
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
      case Filter::BitsClear: sql += " AND (" + col + " & " + ph + ")=0"; break;
      // One shared bit is enough: with a value of 6, a column holding 4 counts and one holding 8
      // does not.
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

// Works in one transaction, so a failure at any step leaves the table as it was. The write lock is
// held while the hook runs, so a slow hook makes other writers wait.
int64_t Table::Pack() {
  if (!Writable("cannot pack the table")) return -1;
  // Also needed because SQLite refuses the BEGIN below while a scan's transaction is open.
  ForgetCursor();
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail(DBKIT_ERR_WRITE, "cannot pack the table");
    return -1;
  }
  // Reports before rolling back, since the ROLLBACK would replace SQLite's message.
  auto rollback = [&](const char* what) -> int64_t {
    Fail(DBKIT_ERR_WRITE, what);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return -1;
  };
  // The count is taken once, inside the transaction, so it matches the
  // records walked.
  const int64_t count = CountAll();
  if (count < 0) return rollback("cannot pack the table");
  const PACKHOOKPROC hook = code_ ? code_->packHook : nullptr;
  const int32_t user = code_ ? code_->packUserValue : 0;
  // Prepared outside the statement cache, so it has to be finalized here, before either a rollback
  // or the deletes.
  sqlite3_stmt* walk = nullptr;
  const std::string walkSql = std::string("SELECT recno, deleted FROM ") + layout_.name + " ORDER BY recno";
  if (sqlite3_prepare_v2(db_, walkSql.c_str(), -1, &walk, nullptr) != SQLITE_OK)
    return rollback("cannot pack the table");
  // Numbers are gathered first and deleted after the walk has ended, so the walk never reads a
  // table that is changing under it.
  std::vector<int64_t> doomed;
  int64_t position = 0;
  int rc;
  while ((rc = sqlite3_step(walk)) == SQLITE_ROW) {
    ++position;
    if (hook) hook(int32_t(position), int32_t(count), user);
    if (sqlite3_column_int(walk, 1) != 0) doomed.push_back(sqlite3_column_int64(walk, 0));
  }
  sqlite3_finalize(walk);
  if (rc != SQLITE_DONE) return rollback("cannot pack the table");
  sqlite3_stmt* del = Statement(std::string("DELETE FROM ") + layout_.name + " WHERE recno=?1");
  if (!del) return rollback("cannot pack the table");
  for (int64_t r : doomed) {
    // A statement that has been stepped must be reset before SQLite accepts a new binding.
    sqlite3_reset(del);
    sqlite3_bind_int64(del, 1, r);
    if (sqlite3_step(del) != SQLITE_DONE) {
      sqlite3_reset(del);
      return rollback("cannot pack the table");
    }
  }
  sqlite3_reset(del);
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return rollback("cannot pack the table");
  // With nothing marked this is 0, and the hook has still been called for each record.
  return int64_t(doomed.size());
}

}  // namespace dbkit
