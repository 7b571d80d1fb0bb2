// The setup profile over SQLite: one database in the suite folder, shared by
// every program of the suite.  Nothing is cached: each read is one statement
// in its own transaction, so it sees the last write any program committed.
// WAL mode lets readers go on while another program writes, and the busy
// timeout makes concurrent writers wait for each other instead of failing.
#include "kxstp1.h"
#include "kxstp1_catalog.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr const char* kDatabaseName = "setup.db";
constexpr int kBusyTimeoutMs = 10000;

int KindCode(ProfileKind kind) {
  switch (kind) {
    case ProfileKind::Numeric: return 0;
    case ProfileKind::Short: return 1;
    case ProfileKind::Long: return 2;
  }
  return -1;
}

// Numbers are kept as their 32-bit unsigned value; the text of a numeric
// default may be decimal, negative (taken modulo 2^32) or 0x hexadecimal.
bool ParseNumber(const char* text, uint32_t* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0') return false;
  if (v < INT32_MIN || v > (long long)UINT32_MAX) return false;
  *out = (uint32_t)v;
  return true;
}

// Changes with every catalogue line, so a database made from an older
// catalogue learns the defaults of items added since.
std::string CatalogueFingerprint() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const char* s) {
    for (; *s; ++s) h = (h ^ (unsigned char)*s) * 1099511628211ull;
    h = (h ^ 0xFF) * 1099511628211ull;
  };
  for (const ProfileItem& item : ProfileCatalog()) {
    char head[32];
    std::snprintf(head, sizeof head, "%d:%d", KindCode(item.kind), item.number);
    mix(head);
    mix(item.factory);
  }
  char out[24];
  std::snprintf(out, sizeof out, "%016llx", (unsigned long long)h);
  return out;
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string ReadMeta(sqlite3* db, const char* key) {
  std::string value;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = ?1", -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return value;
  }
  sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
  if (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    if (t) value = (const char*)t;
  }
  sqlite3_finalize(st);
  return value;
}

// Binds the value of a catalogue default; false when the text is no value
// of the item's kind (a numeric default that is not a number).
bool BindDefault(sqlite3_stmt* st, int column, const ProfileItem& item, const std::string& text) {
  if (item.kind == ProfileKind::Numeric) {
    uint32_t v = 0;
    if (!ParseNumber(text.c_str(), &v)) return false;
    sqlite3_bind_int64(st, column, (sqlite3_int64)v);
  } else {
    sqlite3_bind_text(st, column, text.c_str(), -1, SQLITE_TRANSIENT);
  }
  return true;
}

// Makes the tables and stores the factory defaults: on the first start as
// both the defaults and the stored values; later, for items the catalogue
// gained since, the same.  Defaults computed from the machine's folders keep
// the value they got when the store was made.
bool Seed(sqlite3* db) {
  const std::string fingerprint = CatalogueFingerprint();
  if (ReadMeta(db, "catalogue") == fingerprint) return true;
  if (!Exec(db, "BEGIN IMMEDIATE")) return false;
  bool ok = Exec(db,
                 "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;"
                 "CREATE TABLE IF NOT EXISTS items(kind INTEGER NOT NULL, num INTEGER NOT NULL, value,"
                 " PRIMARY KEY(kind, num)) WITHOUT ROWID;"
                 "CREATE TABLE IF NOT EXISTS defaults(kind INTEGER NOT NULL, num INTEGER NOT NULL, value,"
                 " PRIMARY KEY(kind, num)) WITHOUT ROWID;");
  if (ok && ReadMeta(db, "catalogue") != fingerprint) {
    const std::string suite = PelquinSuiteDir();
    const std::string programs = PelquinProgramsDir();
    sqlite3_stmt* addDefault = nullptr;
    sqlite3_stmt* setDefault = nullptr;
    sqlite3_stmt* addStored = nullptr;
    ok = sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO defaults(kind, num, value) VALUES(?1, ?2, ?3)", -1,
                            &addDefault, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "UPDATE defaults SET value = ?3 WHERE kind = ?1 AND num = ?2", -1, &setDefault,
                            nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO items(kind, num, value) VALUES(?1, ?2, ?3)", -1,
                            &addStored, nullptr) == SQLITE_OK;
    auto run = [&](sqlite3_stmt* st, const ProfileItem& item, const std::string& text) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      sqlite3_bind_int(st, 1, KindCode(item.kind));
      sqlite3_bind_int(st, 2, item.number);
      if (!BindDefault(st, 3, item, text)) {
        std::fprintf(stderr, "setup profile: factory default \"%s\" of item %d is no number\n", item.factory,
                     item.number);
        return true;  // a bad catalogue line leaves that item without default
      }
      return sqlite3_step(st) == SQLITE_DONE;
    };
    for (const ProfileItem& item : ProfileCatalog()) {
      if (!ok) break;
      if (!*item.factory) continue;
      const std::string text = ExpandProfileDefault(item.factory, suite, programs);
      ok = run(addDefault, item, text);
      if (!ok) break;
      if (sqlite3_changes(db) == 1)
        ok = run(addStored, item, text);  // a new item: its default is also its first value
      else if (text == item.factory)
        ok = run(setDefault, item, text);  // the catalogue may have changed the default
    }
    sqlite3_finalize(addDefault);
    sqlite3_finalize(setDefault);
    sqlite3_finalize(addStored);
    if (ok) {
      sqlite3_stmt* st = nullptr;
      ok = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('catalogue', ?1)", -1, &st,
                              nullptr) == SQLITE_OK;
      if (ok) {
        sqlite3_bind_text(st, 1, fingerprint.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
      }
      sqlite3_finalize(st);
    }
  }
  if (ok && Exec(db, "COMMIT")) return true;
  Exec(db, "ROLLBACK");
  return false;
}

}  // namespace

static std::mutex g_problemMu;
static std::string g_problem;  // what is wrong with the store, for the user; "" when nothing

static void NoteProblem(const std::string& file, const std::string& problem) {
  std::lock_guard<std::mutex> lock(g_problemMu);
  if (problem.empty()) {
    g_problem.clear();
    return;
  }
  g_problem = "The setup database " + file + " cannot be used (" + problem +
              "). It is left as it is: until it is repaired or removed, the programs run on the factory "
              "settings and keep no changes.";
}

// One connection per database file and process, shared by every profile
// object of the process: opening costs far more than a read, and readers make
// an object for each use.  It caches no values; a file that was replaced or
// removed since (another suite folder, a restored backup) is opened anew.
struct CQSETUPPROFILE::Store {
  std::mutex mu;  // the statements are shared by the threads of the process
  sqlite3* db = nullptr;
  std::string path;
  pid_t owner = getpid();
  dev_t dev = 0;
  ino_t ino = 0;
  sqlite3_stmt* readStored = nullptr;
  sqlite3_stmt* readFactory = nullptr;
  sqlite3_stmt* write = nullptr;

  ~Store() {
    if (owner != getpid()) return;  // the parent's connection: leave its files alone
    sqlite3_finalize(readStored);
    sqlite3_finalize(readFactory);
    sqlite3_finalize(write);
    if (db) sqlite3_close_v2(db);
  }

  // The file the connection has open is still the one at the path, and this
  // is the process that opened it (a connection must not cross a fork).
  bool Current() const {
    struct stat st;
    return owner == getpid() && stat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
  }

  bool Connect(const std::string& file) {
    path = file;
    std::string problem;
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      problem = "it is not a file";
    } else {
      // The store holds the remote-access password: only its owner may read
      // it.  SQLite gives its journal files the database file's mode.
      const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) close(fd);
      if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                          nullptr) != SQLITE_OK) {
        problem = db ? sqlite3_errmsg(db) : "it cannot be opened";
      } else {
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) problem = sqlite3_errmsg(db);
      }
    }
    if (!problem.empty()) return ConnectFactoryOnly(file, problem);
    NoteProblem(file, "");
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing must not delete the WAL by name: after the suite folder was
    // removed and made again, that name is the new store's.
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // A database that cannot be written keeps its mode; reads still work.
    Exec(db, "PRAGMA journal_mode=WAL");
    if (!Seed(db) && !sqlite3_db_readonly(db, "main"))
      std::fprintf(stderr, "setup profile: cannot store the factory defaults in %s: %s\n", file.c_str(),
                   sqlite3_errmsg(db));
    if (stat(file.c_str(), &st) == 0) {
      dev = st.st_dev;
      ino = st.st_ino;
    }
    Prepare();
    return true;
  }

  void Prepare() {
    const unsigned persistent = SQLITE_PREPARE_PERSISTENT;
    sqlite3_prepare_v3(db, "SELECT value FROM items WHERE kind = ?1 AND num = ?2", -1, persistent, &readStored,
                       nullptr);
    sqlite3_prepare_v3(db, "SELECT value FROM defaults WHERE kind = ?1 AND num = ?2", -1, persistent,
                       &readFactory, nullptr);
    sqlite3_prepare_v3(db,
                       "INSERT INTO items(kind, num, value) VALUES(?1, ?2, ?3)"
                       " ON CONFLICT(kind, num) DO UPDATE SET value = excluded.value",
                       -1, persistent, &write, nullptr);
  }

  // A store that cannot be used is left as it is, and the program runs on
  // the factory settings in memory, taking no changes, until it is mended;
  // the problem is kept for the program to tell the user.
  bool ConnectFactoryOnly(const std::string& file, const std::string& problem) {
    std::fprintf(stderr, "setup profile: cannot use %s: %s\n", file.c_str(), problem.c_str());
    NoteProblem(file, problem);
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK ||
        !Seed(db) || !Exec(db, "PRAGMA query_only=1"))
      return false;
    struct stat st;
    if (stat(file.c_str(), &st) == 0) {
      dev = st.st_dev;
      ino = st.st_ino;
    }
    Prepare();
    return true;
  }

  // Calls take(statement) with the row of the item, if there is one.  The
  // statement is reset before the lock goes, which ends its read
  // transaction, so the next read sees newer writes.
  template <typename Take>
  void Read(ProfileKind kind, int item, bool factory, Take take) {
    std::lock_guard<std::mutex> lock(mu);
    sqlite3_stmt* st = factory ? readFactory : readStored;
    if (!st) return;
    sqlite3_reset(st);
    sqlite3_bind_int(st, 1, KindCode(kind));
    sqlite3_bind_int(st, 2, item);
    if (sqlite3_step(st) == SQLITE_ROW) take(st);
    sqlite3_reset(st);
  }

  template <typename Bind>
  bool Write(ProfileKind kind, int item, Bind bindValue) {
    std::lock_guard<std::mutex> lock(mu);
    if (!write) return false;
    sqlite3_reset(write);
    sqlite3_bind_int(write, 1, KindCode(kind));
    sqlite3_bind_int(write, 2, item);
    bindValue(write);
    const int rc = sqlite3_step(write);
    sqlite3_reset(write);
    sqlite3_clear_bindings(write);
    if (rc != SQLITE_DONE) {
      std::fprintf(stderr, "setup profile: item %d not stored: %s\n", item, sqlite3_errmsg(db));
      return false;
    }
    return true;
  }
};

namespace {

struct Connections {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<CQSETUPPROFILE::Store>> open;
};

// Never destroyed: profile objects with static storage may outlive it.
Connections& OpenConnections() {
  static Connections* c = new Connections;
  return *c;
}

}  // namespace

const char* PqSetupProfileProblem() {
  std::lock_guard<std::mutex> lock(g_problemMu);
  return g_problem.empty() ? nullptr : g_problem.c_str();
}

std::string ProfileDatabasePath() { return std::string(PelquinSuiteDir()) + "/" + kDatabaseName; }

CQSETUPPROFILE::CQSETUPPROFILE(int) {}
CQSETUPPROFILE::~CQSETUPPROFILE() = default;
CQSETUPPROFILE::CQSETUPPROFILE(const CQSETUPPROFILE& other) : store_(other.store_) {}
CQSETUPPROFILE& CQSETUPPROFILE::operator=(const CQSETUPPROFILE& other) {
  store_ = other.store_;
  return *this;
}

CQSETUPPROFILE::Store* CQSETUPPROFILE::Open() {
  const std::string file = ProfileDatabasePath();
  Connections& c = OpenConnections();
  std::lock_guard<std::mutex> lock(c.mu);
  auto it = c.open.find(file);
  if (it != c.open.end() && it->second->Current()) {
    store_ = it->second;
    return store_.get();
  }
  // First use in this process, or the file went: make the folders (and, in
  // Connect, the store with its factory defaults) as on a first start.
  store_.reset();
  if (it != c.open.end()) c.open.erase(it);
  if (!PelquinEnsureFolders()) {
    std::fprintf(stderr, "setup profile: cannot make the suite folder %s\n", PelquinSuiteDir());
    return nullptr;
  }
  auto store = std::make_shared<Store>();
  if (!store->Connect(file)) return nullptr;
  c.open[file] = store;
  store_ = std::move(store);
  return store_.get();
}

unsigned long CQSETUPPROFILE::GETPROFILE(ESETUPNUMITEMS item, int defaults) {
  if ((int)item < 0) return 0;
  Store* store = Open();
  if (!store) return 0;
  unsigned long value = 0;
  store->Read(ProfileKind::Numeric, (int)item, defaults != EDEFAULT_STORED, [&value](sqlite3_stmt* st) {
    // A value some other writer left out of the 32-bit range reads as unset.
    if (sqlite3_column_type(st, 0) != SQLITE_INTEGER) return;
    const sqlite3_int64 v = sqlite3_column_int64(st, 0);
    if (v >= INT32_MIN && v <= (sqlite3_int64)UINT32_MAX) value = (uint32_t)v;
  });
  return value;
}

unsigned long CQSETUPPROFILE::GETPROFILE(ESETUPNUMITEMS item, unsigned short* value, int defaults) {
  const unsigned long v = GETPROFILE(item, defaults);
  if (value) *value = (unsigned short)v;
  return v;
}

unsigned long CQSETUPPROFILE::GETPROFILE(ESETUPNUMITEMS item, int* value, int defaults) {
  const unsigned long v = GETPROFILE(item, defaults);
  if (value) *value = (int)(uint32_t)v;
  return v;
}

unsigned long CQSETUPPROFILE::GETPROFILE(ESETUPNUMITEMS item, unsigned long* value, int defaults) {
  const unsigned long v = GETPROFILE(item, defaults);
  if (value) *value = v;
  return v;
}

const char* CQSETUPPROFILE::ReadText(ProfileKind kind, int item, char* buffer, unsigned short size,
                                     int defaults) {
  text_.clear();
  if (item >= 0) {
    if (Store* store = Open()) {
      store->Read(kind, item, defaults != EDEFAULT_STORED, [this](sqlite3_stmt* st) {
        const int type = sqlite3_column_type(st, 0);
        if (type == SQLITE_NULL) return;
        const char* t = type == SQLITE_BLOB ? (const char*)sqlite3_column_blob(st, 0)
                                            : (const char*)sqlite3_column_text(st, 0);
        const int n = sqlite3_column_bytes(st, 0);
        // The text ends at its first zero byte, as a C string would.
        if (t && n > 0) text_.assign(t, strnlen(t, (size_t)n));
      });
    }
  }
  if (!buffer || size == 0) return text_.c_str();
  const size_t n = text_.size() < (size_t)size - 1 ? text_.size() : (size_t)size - 1;
  std::memcpy(buffer, text_.data(), n);
  buffer[n] = '\0';
  return buffer;
}

const char* CQSETUPPROFILE::GETPROFILE(ESETUPSHORTSTRITEMS item, char* buffer, unsigned short size,
                                       int defaults) {
  return ReadText(ProfileKind::Short, (int)item, buffer, size, defaults);
}

const char* CQSETUPPROFILE::GETPROFILE(ESETUPLONGSTRITEMS item, char* buffer, unsigned short size,
                                       int defaults) {
  return ReadText(ProfileKind::Long, (int)item, buffer, size, defaults);
}

int CQSETUPPROFILE::SETPROFILE(ESETUPNUMITEMS item, unsigned long value, int) {
  if ((int)item < 0) return 0;
  Store* store = Open();
  if (!store) return 0;
  const sqlite3_int64 v = (sqlite3_int64)(uint32_t)value;
  return store->Write(ProfileKind::Numeric, (int)item, [v](sqlite3_stmt* st) { sqlite3_bind_int64(st, 3, v); })
             ? 1
             : 0;
}

int CQSETUPPROFILE::WriteText(ProfileKind kind, int item, const char* value) {
  if (item < 0) return 0;
  Store* store = Open();
  if (!store) return 0;
  const char* text = value ? value : "";
  return store->Write(kind, item, [text](sqlite3_stmt* st) { sqlite3_bind_text(st, 3, text, -1, SQLITE_TRANSIENT); })
             ? 1
             : 0;
}

int CQSETUPPROFILE::SETPROFILE(ESETUPSHORTSTRITEMS item, const char* value, int) {
  return WriteText(ProfileKind::Short, (int)item, value);
}

int CQSETUPPROFILE::SETPROFILE(ESETUPLONGSTRITEMS item, const char* value, int) {
  return WriteText(ProfileKind::Long, (int)item, value);
}

const char* GETPROFILESTR(int) {
  PelquinEnsureFolders();
  return PelquinSuiteDir();
}
