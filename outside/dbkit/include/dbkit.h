// The database kit: tables of fixed-size records kept in SQLite, one
// database file per table path.  A record is stored whole (its bytes) beside
// the key values its owner extracts from it; the orders the callers read in
// are indexes over those keys.  Every write is one transaction, so a record
// reported written survives a crash of the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// ---- Control record ---------------------------------------------------------
// One per user of the kit.  The fields after the kit's own belong to the
// suite's hooks (the database library's exports); the kit calls them at its
// error and pack points.  DbKitInit clears the whole record, so hooks are
// installed after it.
typedef int (*ERRORHOOKPROC)(int code, const char* text1, const char* text2, const char* text3);
typedef void (*PACKHOOKPROC)(int32_t recordNumber, int32_t recordCount, int32_t userValue);
typedef void (*INDEXHOOKPROC)(void);

struct CODE4 {
  // The kit's own.
  int errorCode;       // last error the kit reported on this record, 0 = none
  int busyTimeoutMs;   // how long a table waits for another writer
  // Additions, in this order.
  ERRORHOOKPROC errorHook;
  int16_t lastErrorCode;
  INDEXHOOKPROC indexHook;
  PACKHOOKPROC packHook;
  int32_t indexUserValue;
  int32_t packUserValue;
};

// Kit error codes (the control record's errorCode and the hook's code).
enum DbKitErrors : int {
  DBKIT_OK = 0,
  DBKIT_ERR_OPEN = 10,     // the table file could not be opened or made
  DBKIT_ERR_SCHEMA = 20,   // the file holds no table of this kind
  DBKIT_ERR_READ = 30,
  DBKIT_ERR_WRITE = 40,
  DBKIT_ERR_RECORD = 50,   // no such record, or a record of the wrong size
  DBKIT_ERR_ORDER = 60,    // an order or filter the table does not have
  DBKIT_ERR_READONLY = 70, // a write on a table opened for reading
  DBKIT_ERR_MEMORY = 90,
};

// Clears the whole record and sets the kit's defaults.
void DbKitInit(CODE4* code);

// The error description routine: every error the kit reports on a control
// record goes through here.  Sets the record's errorCode, passes the code and
// the three texts to E4HOOK and returns the code.  Shows nothing.
int DbKitError(CODE4* code, int error, const char* text1, const char* text2 = nullptr,
               const char* text3 = nullptr);

// The severe-error routine: for errors after which the program cannot go on.
// Calls E4HOOK without a control record, then ends the program with the text
// on standard error.
[[noreturn]] void DbKitSevereError(int error, const char* text);

// Installed by the database library (the hooks); declared here because the
// kit calls it.  With a null control record it does nothing and answers 0.
int E4HOOK(CODE4* code, int error, const char* text1, const char* text2, const char* text3);

namespace dbkit {

// ---- Table description ------------------------------------------------------
// Names are identifiers fixed in the owner's code (checked: letters, digits
// and '_'); values never become part of SQL text, they are always bound.
enum class ColumnType { Integer, Text };

struct Column {
  const char* name;
  ColumnType type;
};

// A read order: the records whose columns `within` equal the given values,
// sorted by `keys` (then by record number), ascending or descending.
struct Order {
  int number;
  std::vector<int> within;  // column indexes that select the records
  std::vector<int> keys;    // column indexes to sort by
  bool descending = false;
};

struct TableLayout {
  const char* name;          // the SQL table name
  size_t recordSize;         // bytes of one record
  std::vector<Column> columns;
  std::vector<Order> orders;
  int version = 1;           // bumped when the columns change
};

// A key value, as the column's type says.
struct Value {
  int64_t i = 0;
  std::string s;
  static Value Int(int64_t v) {
    Value x;
    x.i = v;
    return x;
  }
  static Value Text(std::string v) {
    Value x;
    x.s = std::move(v);
    return x;
  }
};
using Row = std::vector<Value>;  // one value per column, in column order

// A condition for counting: column equals value, or has none of the bits.
struct Filter {
  enum Kind { Equals, BitsClear, BitsSet } kind;
  int column;
  Value value;
};

enum class OpenMode { Read = 1, Write = 2, ReadWrite = 3 };

// ---- An open table ----------------------------------------------------------
class Table {
 public:
  // Opens (making when missing) the table at path.  Null on failure, which is
  // reported through the control record.
  // The layout must outlive the table (the owners keep theirs static).
  static std::unique_ptr<Table> Open(CODE4* code, const std::string& path, const TableLayout& layout,
                                     OpenMode mode);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Stores a new record; its number (from 1, never reused) or -1.
  int64_t Append(const Row& keys, const uint8_t* record);
  // Reads a record that is not marked deleted.
  bool Read(int64_t recordNumber, uint8_t* record);
  // Replaces a record that is not marked deleted.
  bool Write(int64_t recordNumber, const Row& keys, const uint8_t* record);
  // Sets or clears the delete mark.
  bool MarkDeleted(int64_t recordNumber, bool deleted = true);
  bool IsDeleted(int64_t recordNumber);
  // The n-th (from 0) undeleted record of an order among those whose `within`
  // columns hold `within` values; its number, or -1 when there is none.
  // Reads from the first after a write or EndScan (or of n = 0) to the next
  // EndScan are one scan: one read transaction, so they see one state of the
  // table; the next and previous records of the last one read are stepped
  // to, any other is sought by key.
  int64_t ReadNth(int order, const Row& within, int64_t n, uint8_t* record);
  // Ends the scan: its read transaction ends, so the next read sees what
  // other programs wrote since.  The owners call it when a use ends.
  void EndScan();
  // Undeleted records meeting every filter.
  int64_t Count(const std::vector<Filter>& filters);
  // Every record, deleted ones too.
  int64_t CountAll();
  // Removes the records marked deleted.  Before each record (deleted ones
  // too) calls the control record's pack hook with its position from 1, the
  // record count taken at the start and the pack user value.  Record numbers
  // of the records kept do not change.  Answers the number removed, or -1.
  int64_t Pack();

  const std::string& Path() const { return path_; }
  // True while the path still names the file this table opened (not
  // removed or replaced since), so an idle table may be used again.
  bool StillAtPath() const;

 private:
  Table(CODE4* code, const TableLayout& layout, std::string path, OpenMode mode);
  bool Prepare();
  bool Fail(int error, const char* what);
  sqlite3_stmt* Statement(const std::string& sql);
  bool Bind(sqlite3_stmt* st, int index, const Column& column, const Value& value);
  bool BindKeys(sqlite3_stmt* st, int first, const Row& keys);
  bool Writable(const char* what);
  void ForgetCursor();

  CODE4* code_;
  const TableLayout& layout_;
  std::string path_;
  OpenMode mode_;
  sqlite3* db_ = nullptr;
  uint64_t device_ = 0, inode_ = 0;
  std::vector<std::pair<std::string, sqlite3_stmt*>> statements_;  // owns them all
  sqlite3_stmt* dataVersion_ = nullptr;
  int64_t DataVersion();

  // Ways of reading an order.  Start: from its first record; From / After:
  // from the first record whose keys are >= / > given keys; Ties: among the
  // records with the given keys, after a record number.  Each in the order's
  // direction (forward) or against it, with an OFFSET to skip.
  enum Seek { kStart, kFrom, kAfter, kTies, kSeeks };
  sqlite3_stmt* OrderStatement(const Order& order, Seek seek, bool forward);
  std::map<std::tuple<int, int, bool>, sqlite3_stmt*> orderStatements_;
  bool BeginScan();
  bool StartStatement(const Order& order, Seek seek, bool forward, const Row& within, const Row* keys,
                      int64_t recno, int64_t offset);
  int StepScan(const Order& order, uint8_t* record, int64_t* recno);
  void KeepPosition();
  bool SameRow(const Row& a, const Row& b, const std::vector<int>& cols) const;
  bool BuildSamples(const Order& order, const Row& within);

  // The scan: its read transaction, and the statement stepped in it.
  struct Scan {
    bool open = false;     // inside the read transaction
    bool began = false;    // which the scan began (and so ends)
    int64_t version = -1;  // of the state the transaction sees
    sqlite3_stmt* st = nullptr;  // on the record at cursor_.n, or null
    bool forward = true;
    bool ties = false;     // st walks the records with the keys `group`
    Row group;
    Row within;
  } scan_;

  // The last record read, so the next or previous one continues from it,
  // in this scan or (while nobody has written) the next.
  struct Cursor {
    bool valid = false;
    int order = 0;
    Row within;
    int64_t n = 0;
    Row keys;
    int64_t recordNumber = 0;
    int64_t dataVersion = 0;
  } cursor_;

  // Every so many records of the last order read at random, its key and
  // number, so the n-th record is found by seeking to the sample before it
  // and skipping fewer than kSampleStep index entries.  A sample is at the
  // first record of its keys (sought with From) or inside a run of equal
  // keys (sought with Ties).
  struct Sample {
    int64_t position;
    Row keys;
    int64_t recordNumber;
    bool groupStart;
  };
  struct Samples {
    bool valid = false;
    int order = 0;
    Row within;
    int64_t version = -1;
    int64_t count = 0;
    std::vector<Sample> at;
  } samples_;
  struct {
    int order = 0;
    int64_t version = -1;
    bool seen = false;
  } farReads_;
};

// True for a name usable as an SQL identifier of the kit.
bool ValidIdentifier(const char* name);

}  // namespace dbkit
