/*
 * Keeps typed key/value preferences in one SQLite table behind a process-wide connection. Open
 * prepares the file and then publishes the connection; until then, and after Close, reads quietly
 * give the default while writes and deletes log an error and return false. The getters and HasKey
 * go through ReadValue, the setters through WriteValue and the deletes through RunOnOpenStore.
 * Each of these holds the mutex for its whole statement.
 */
#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <mutex>
#include <optional>

#include "engine/fs/fs.h"
#include "engine/log/log.h"

namespace kelvo {
namespace {

// Stored in the "kind" column; a read of another kind gives the default.
enum class Kind : int { Int = 0, Float = 1, String = 2 };

// The mutex guards the use of `db` as well as the pointer, so Close cannot take the connection
// away from a running statement. A null `db` means closed.
struct Store {
  std::mutex mutex;
  sqlite3* db = nullptr;
};

Store& TheStore() {
  static Store store;
  return store;
}

// Finalizes a prepared statement on every path.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    // A failed prepare leaves a null statement, which operator bool reports and sqlite3_finalize
    // accepts as a no-op.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void BindText(int index, std::string_view text) {
    // The explicit length allows text without a terminating null, and SQLITE_TRANSIENT makes
    // SQLite copy it, so the caller's buffer need not outlive this call.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  std::string ErrorText() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void LogFailure(std::string_view what, sqlite3* db) {
  std::string text = "Prefs: ";
  text += what;
  if (db) {
    text += ": ";
    text += sqlite3_errmsg(db);
  }
  Log::Error(text);
}

bool Execute(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int result = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  sqlite3_free(message);
  return result == SQLITE_OK;
}

// Reads the value of `key` when it holds `kind` (any kind when none is
// given); `read` takes it from the row.
template <class T, class Read>
std::optional<T> ReadValue(std::string_view key, std::optional<Kind> kind, Read read) {
  Store& store = TheStore();
  // Declared before the statement, so it is released after it: the statement is finalized while
  // the mutex is still held.
  std::lock_guard lock(store.mutex);
  if (!store.db) return std::nullopt;
  Statement query(store.db, "SELECT kind, value FROM prefs WHERE key = ?1");
  if (!query) {
    LogFailure("cannot read", store.db);
    return std::nullopt;
  }
  query.BindText(1, key);
  // A missing key and a failed step both end here, and the getters turn either into the default.
  if (sqlite3_step(query.get()) != SQLITE_ROW) return std::nullopt;
  if (kind && sqlite3_column_int(query.get(), 0) != static_cast<int>(*kind)) return std::nullopt;
  // `read` must return a copy, since the row's memory is gone once `query` is finalized.
  return read(query.get());
}

// Replaces the value of `key`; `bind` binds the value as parameter 3.
template <class Bind>
bool WriteValue(std::string_view key, Kind kind, Bind bind) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  if (!store.db) {
    LogFailure("the preference store is not open", nullptr);
    return false;
  }
  // A key has a single row, so the new kind replaces the old one too: after SetString on a key,
  // GetInt gives its default.
  Statement upsert(store.db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
  if (!upsert) {
    LogFailure("cannot write", store.db);
    return false;
  }
  upsert.BindText(1, key);
  sqlite3_bind_int(upsert.get(), 2, static_cast<int>(kind));
  bind(upsert);
  fs::DurableWritePoint("preference write", key);
  // No transaction is opened here, so SQLite commits the statement within this step, and true
  // means the write is committed.
  if (sqlite3_step(upsert.get()) != SQLITE_DONE) {
    LogFailure("cannot write", store.db);
    return false;
  }
  return true;
}

// `withKey` tells whether `sql` has a parameter to bind; DeleteAll has none. Deleting an absent
// key still succeeds, because the statement completes without touching a row.
bool RunOnOpenStore(const char* sql, std::string_view key, bool withKey) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  if (!store.db) {
    LogFailure("the preference store is not open", nullptr);
    return false;
  }
  Statement statement(store.db, sql);
  if (!statement) {
    LogFailure("cannot change", store.db);
    return false;
  }
  if (withKey) statement.BindText(1, key);
  fs::DurableWritePoint("preference write", key);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) {
    LogFailure("cannot change", store.db);
    return false;
  }
  return true;
}

}  // namespace

bool Prefs::Open(const std::filesystem::path& file) {
  // Close locks the mutex itself, and std::mutex is not recursive, so it has to run before the
  // lock below is taken. If opening then fails, the store stays closed.
  Close();
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a connection even on failure; it holds the error text, so it is
    // logged first and closed afterwards.
    LogFailure("cannot open \"" + file.string() + "\"", db);
    sqlite3_close(db);
    return false;
  }
  // Waits up to two seconds for a lock held by another connection before a statement fails as
  // busy.
  sqlite3_busy_timeout(db, 2000);
  // With WAL, synchronous=FULL syncs the log at every commit. The `value` column has no declared
  // type, so SQLite keeps integers, floats and text as they were bound.
  const bool ready = Execute(db, "PRAGMA journal_mode=WAL") && Execute(db, "PRAGMA synchronous=FULL") &&
                     Execute(db,
                             "CREATE TABLE IF NOT EXISTS prefs ("
                             "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
  if (!ready) {
    LogFailure("cannot prepare \"" + file.string() + "\"", db);
    sqlite3_close(db);
    return false;
  }
  Store& store = TheStore();
  // Locked only now, since no other thread can see `db` until it is stored.
  std::lock_guard lock(store.mutex);
  store.db = db;
  return true;
}

void Prefs::Close() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  if (!store.db) return;
  // SQLite refuses to close a connection with unfinalized statements; holding the mutex means that
  // none of the helpers above still has one.
  sqlite3_close(store.db);
  store.db = nullptr;
}

bool Prefs::IsOpen() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  return store.db != nullptr;
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
  return ReadValue<int>(key, Kind::Int, [](sqlite3_stmt* row) { return sqlite3_column_int(row, 1); })
      .value_or(defaultValue);
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
  return ReadValue<float>(key, Kind::Float,
                          [](sqlite3_stmt* row) { return static_cast<float>(sqlite3_column_double(row, 1)); })
      .value_or(defaultValue);
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  auto value = ReadValue<std::string>(key, Kind::String, [](sqlite3_stmt* row) {
    // SQLite gives a null pointer for a zero-length value, hence the fallback below. The byte
    // count keeps any embedded null characters.
    const auto* text = static_cast<const char*>(sqlite3_column_blob(row, 1));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 1)));
  });
  return value ? std::move(*value) : std::string(defaultValue);
}

bool Prefs::SetInt(std::string_view key, int value) {
  return WriteValue(key, Kind::Int, [value](Statement& s) { sqlite3_bind_int(s.get(), 3, value); });
}

bool Prefs::SetFloat(std::string_view key, float value) {
  // The float widens to double and comes back unchanged in GetFloat.
  return WriteValue(key, Kind::Float, [value](Statement& s) { sqlite3_bind_double(s.get(), 3, value); });
}

bool Prefs::SetString(std::string_view key, std::string_view value) {
  return WriteValue(key, Kind::String, [value](Statement& s) { s.BindText(3, value); });
}

bool Prefs::HasKey(std::string_view key) {
  // Accepts any kind, so it can be true where a getter of another kind still gives its default.
  return ReadValue<bool>(key, std::nullopt, [](sqlite3_stmt*) { return true; }).has_value();
}

bool Prefs::DeleteKey(std::string_view key) { return RunOnOpenStore("DELETE FROM prefs WHERE key = ?1", key, true); }

bool Prefs::DeleteAll() { return RunOnOpenStore("DELETE FROM prefs", {}, false); }

bool Prefs::Save() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  if (!store.db) return false;
  // The writes are already committed; this asks SQLite to move the log into the database file and
  // cut the log to zero length.
  return Execute(store.db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace kelvo
