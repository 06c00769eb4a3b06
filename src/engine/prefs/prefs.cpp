#include "engine/prefs/prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kTag = "prefs";

// How long a commit waits for a lock held by another connection before giving up and
// retrying next frame. Nothing else writes the file in normal play, so this only bounds
// a stall.
constexpr int kBusyTimeoutMs = 50;

// Log size (in pages) at which the helper thread folds the log back into the file, and
// the size at which the main thread does it itself because the helper cannot keep up or
// is not running.
constexpr int kCheckpointPages = 1000;
constexpr int kForcedCheckpointPages = 4 * kCheckpointPages;

// One row per (key, type). The value column has no declared type so SQLite keeps values
// exactly as bound; the type column says how to read them.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "key TEXT NOT NULL, type TEXT NOT NULL, value, PRIMARY KEY (key, type)) WITHOUT ROWID";

constexpr const char* kIntType = "int";
constexpr const char* kFloatType = "float";
constexpr const char* kStringType = "string";

Prefs* gCurrent = nullptr;

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;
struct HandleDeleter {
  void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
};
using Handle = std::unique_ptr<sqlite3, HandleDeleter>;

// Damage to the file itself, as opposed to trouble reaching it (permissions, locks,
// disk full), which moving the file aside would not cure.
bool isCorruption(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // the schema cannot be read or does not fit
      return true;
    default:
      return false;
  }
}

std::string inQuotes(std::string_view s) {
  std::string out = "\"";
  out.append(s);
  out += '"';
  return out;
}

// Shortest text that reads back as the same number.
template <typename T>
std::string numberText(T v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// The float's shortest decimal form as a double, so JSON shows 0.1 rather than
// 0.10000000149011612.
double jsonFloat(float f) { return std::strtod(numberText(f).c_str(), nullptr); }

// A column value as a warning can show it.
std::string describe(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT:
      return numberText(sqlite3_column_double(st, col));
    case SQLITE_TEXT: {
      std::string_view t(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                         static_cast<size_t>(sqlite3_column_bytes(st, col)));
      constexpr size_t kMax = 40;
      if (t.size() > kMax) return "the text " + inQuotes(t.substr(0, kMax)) + "...";
      return "the text " + inQuotes(t);
    }
    default:
      return "a blob of " + std::to_string(sqlite3_column_bytes(st, col)) + " bytes";
  }
}

std::string errorText(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  return msg ? msg : sqlite3_errstr(rc);
}
}  // namespace

enum class Prefs::Outcome : int { Ok, Corrupt, Unusable };

// A checkpoint copies the log into the database file and syncs both, which can take
// milliseconds on flash. Done by SQLite on the committing thread, it would turn every few
// hundredth commit into a dropped frame; here a thread with its own connection does it
// while the main thread keeps committing (WAL lets a checkpoint run beside a writer).
//
// The log starts over once all of it is copied, and whichever connection writes its first
// frame then syncs its header (so that a power cut cannot bring old frames back). Left to
// the next frame commit, that sync would land on the main thread; so the helper restarts the
// log itself with a write that changes nothing. The main thread's frame commits and the
// helper's rounds take turns on `turn_`: a frame commit that finds the helper at work is put
// off to the next frame (try-lock, never a wait), and only a commit that must land now waits.
class Prefs::Checkpointer {
 public:
  explicit Checkpointer(fs::path file) : file_(std::move(file)), thread_([this] { run(); }) {}
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void request() {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    wake_.notify_one();
  }
  // The main thread's hold on the database while it writes or checkpoints.
  std::unique_lock<std::mutex> tryTurn() { return std::unique_lock(turn_, std::try_to_lock); }
  std::unique_lock<std::mutex> waitTurn() { return std::unique_lock(turn_); }

 private:
  void run() {
    sqlite3* db = nullptr;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) break;
        pending_ = false;
      }
      std::lock_guard turn(turn_);
      // Opened on first need so a short session never touches the file from here. Failures
      // stay silent: the main thread checkpoints by itself once the log grows too long.
      if (!db) {
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
          sqlite3_close_v2(db);
          db = nullptr;
          continue;
        }
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // A fresh connection does not know the file is in WAL mode until it has read it, and
        // its checkpoints do nothing till then.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
      }
      int logPages = 0;
      int copied = 0;
      if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied) != SQLITE_OK ||
          logPages <= 0 || copied < logPages)
        continue;
      // All copied: the next write starts the log over (and syncs its header) here. The user
      // version is written back as it is, which rewrites one page with the same bytes.
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW) {
        const std::string rewrite = "PRAGMA user_version=" + std::to_string(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        st = nullptr;
        sqlite3_exec(db, rewrite.c_str(), nullptr, nullptr, nullptr);
      }
      sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
  }

  const fs::path file_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
  bool stop_ = false;
  std::mutex turn_;     // held by whoever uses the database file
  std::thread thread_;  // last: starts once the members above exist
};

struct Prefs::Db {
  Handle handle;  // declared first so the statements are finalized before it closes
  Stmt begin, commit, rollback, upsert, remove, removeAll;

  // Runs a statement that returns no rows; on failure `why` gets SQLite's message.
  int run(sqlite3_stmt* st, std::string* why = nullptr) {
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && why) *why = errorText(handle.get(), rc);
    sqlite3_reset(st);
    return rc == SQLITE_ROW ? SQLITE_DONE : rc;
  }
  int prepare(const char* sql, Stmt& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(handle.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    return rc;
  }
};

Prefs::Prefs() = default;

Prefs::~Prefs() {
  if (dirty() && db_) {
    std::unique_lock<std::mutex> turn;
    if (checkpointer_) turn = checkpointer_->waitTurn();
    commitToDb(true);
  }
  if (gCurrent == this) gCurrent = nullptr;
  // The helper's connection goes first, so closing ours (the last) folds the log back in
  // and removes it.
  checkpointer_.reset();
  db_.reset();
}

Prefs* Prefs::current() { return gCurrent; }
void Prefs::setCurrent(Prefs* prefs) { gCurrent = prefs; }

std::unique_ptr<Prefs> Prefs::inMemory() { return std::unique_ptr<Prefs>(new Prefs()); }

namespace {
struct MoveAside {
  fs::path to;
  std::string error;   // empty when the file and its companions were all moved
  bool moved = false;  // the main file went to `to`
};

// Renames the database and its -wal/-shm companions to <file>.corrupt-<unix-seconds>,
// keeping the companions' suffixes so the set can still be opened for a look. A stale
// -wal must not stay next to the new database, or SQLite would replay it into it.
MoveAside moveAside(const fs::path& file) {
  MoveAside r;
  const auto secs =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string base = file.string() + ".corrupt-" + std::to_string(secs);
  std::error_code ec;
  r.to = base;
  for (int n = 2; fs::exists(r.to, ec) || fs::exists(r.to.string() + "-wal", ec); ++n)
    r.to = base + "-" + std::to_string(n);
  fs::rename(file, r.to, ec);
  if (ec) {
    r.error = "could not rename it: " + ec.message();
    return r;
  }
  r.moved = true;
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path from = file.string() + suffix;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, r.to.string() + suffix, ec);
    if (!ec) continue;
    std::error_code removeEc;
    fs::remove(from, removeEc);
    if (removeEc) {
      r.error = "moved it to " + r.to.string() + " but could neither move nor remove " + from.string() + ": " +
                removeEc.message();
      return r;
    }
  }
  return r;
}
}  // namespace

std::unique_ptr<Prefs> Prefs::open(const fs::path& file) {
  std::unique_ptr<Prefs> p = inMemory();
  const auto memoryOnly = [&](const std::string& what) {
    p->checkpointer_.reset();
    p->db_.reset();
    p->map_.clear();
    p->dirtyList_.clear();
    p->file_.clear();
    log::error(kTag, what + "; keeping preferences in memory only, nothing will be saved");
    return std::move(p);
  };
  try {
    std::error_code ec;
    if (file.has_parent_path()) {
      fs::create_directories(file.parent_path(), ec);
      if (ec)
        return memoryOnly("cannot create the folder " + file.parent_path().string() + " for the preferences file (" +
                          ec.message() + ")");
    }
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec))
      return memoryOnly("cannot use " + file.string() + " as the preferences file: it is not a regular file");

    std::string why;
    const Outcome first = p->attach(file, why);
    if (first == Outcome::Ok) {
      p->file_ = file;
      return p;
    }
    if (first == Outcome::Unusable) {
      // A file that can still be read (a read-only disk or folder) keeps the player's
      // progress for this run; only saving is lost, and said so.
      std::string whyNot;
      if (auto readable = openReadOnly(file, whyNot)) {
        p->checkpointer_.reset();
        p->db_.reset();
        p->map_ = std::move(readable->map_);
        p->dirtyList_.clear();
        p->file_ = file;
        p->readOnly_ = true;
        log::warn(kTag, "the preferences file " + file.string() + " cannot be written (" + why +
                            "); playing with the progress it holds, but nothing from this run will be saved");
        return p;
      }
      return memoryOnly("cannot open the preferences file " + file.string() + " for writing (" + why + ")");
    }

    const std::string damage = "the preferences file " + file.string() + " is corrupt (" + why + ")";
    const MoveAside moved = moveAside(file);
    if (moved.moved) p->movedAsideTo_ = moved.to;
    if (!moved.error.empty()) return memoryOnly(damage + " and " + moved.error);

    std::string whyNew;
    if (p->attach(file, whyNew) != Outcome::Ok)
      return memoryOnly(damage + "; moved it to " + moved.to.string() + " but cannot create a new one (" + whyNew +
                        ")");
    p->file_ = file;
    log::warn(kTag, damage + "; moved it to " + moved.to.string() +
                        " and started with empty preferences (first-run defaults)");
    return p;
  } catch (const std::exception& e) {
    return memoryOnly("cannot open the preferences file " + file.string() + " (" + e.what() + ")");
  } catch (...) {
    return memoryOnly("cannot open the preferences file " + file.string());
  }
}

// SQLite cannot read a write-ahead-log database in place without leaving -wal and -shm files
// behind, even on a read-only connection, so the read happens on a private copy of the file
// and its log (which holds what a killed session committed last).
std::unique_ptr<Prefs> Prefs::openReadOnly(const fs::path& file, std::string& error) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (!fs::exists(status)) {
    error = "there is no preferences file at " + file.string();
    return nullptr;
  }
  if (!fs::is_regular_file(status)) {
    error = file.string() + " is not a regular file";
    return nullptr;
  }
  static int copies = 0;
  const fs::path dir =
      fs::temp_directory_path(ec) / ("rotline-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++copies));
  fs::remove_all(dir, ec);  // left by an earlier process of the same id
  if (!fs::create_directories(dir, ec) || ec) {
    error = "cannot make a scratch folder to read " + file.string() + " (" + ec.message() + ")";
    return nullptr;
  }
  struct RemoveAfter {
    fs::path dir;
    ~RemoveAfter() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } scratch{dir};
  const fs::path copy = dir / file.filename();
  fs::copy_file(file, copy, ec);
  const fs::path wal = file.string() + "-wal";
  if (!ec && fs::exists(wal)) fs::copy_file(wal, copy.string() + "-wal", ec);
  if (ec) {
    error = "cannot read " + file.string() + " (" + ec.message() + ")";
    return nullptr;
  }
  std::unique_ptr<Prefs> p = inMemory();
  std::string why;
  Outcome outcome = Outcome::Unusable;
  try {
    outcome = p->attach(copy, why, true);
  } catch (const std::exception& e) {
    why = e.what();
  }
  // Only the rows are kept: the copy goes with the scratch folder.
  p->checkpointer_.reset();
  p->db_.reset();
  if (outcome == Outcome::Ok) {
    p->settle();  // the load's repairs of bad rows are for a writable store to save
    return p;
  }
  error = outcome == Outcome::Corrupt ? "the preferences file " + file.string() + " is corrupt (" + why + ")"
                                      : "cannot read the preferences file " + file.string() + " (" + why + ")";
  return nullptr;
}

Prefs::Outcome Prefs::attach(const fs::path& file, std::string& why, bool readOnly) {
  checkpointer_.reset();
  db_.reset();
  map_.clear();
  dirtyList_.clear();
  clearAll_ = false;

  // Anything that is not an SQLite file is turned away before SQLite opens it: SQLite
  // would first look at a -wal lying next to it and reset it, and the bytes set aside
  // should be the ones found.
  {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (!ec && size > 0) {
      constexpr std::string_view kMagic("SQLite format 3\0", 16);
      char head[16] = {};
      std::ifstream in(file, std::ios::binary);
      in.read(head, sizeof head);
      if (in.gcount() != static_cast<std::streamsize>(sizeof head) || std::string_view(head, sizeof head) != kMagic) {
        why = "it is not an SQLite database";
        return Outcome::Corrupt;
      }
    }
  }

  auto db = std::make_unique<Db>();
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw,
                           readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db->handle.reset(raw);
  if (rc != SQLITE_OK) {
    why = errorText(raw, rc);
    return Outcome::Unusable;
  }
  if (!readOnly && sqlite3_db_readonly(raw, "main") == 1) {
    why = "the file is read-only";
    return Outcome::Unusable;
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);

  const auto fail = [&](int code) {
    why = errorText(raw, code);
    return isCorruption(code) ? Outcome::Corrupt : Outcome::Unusable;
  };
  // Runs a statement and hands its first row's text (empty when there is none).
  const auto query = [&](const char* sql, std::string& firstRow) {
    Stmt st;
    int r = db->prepare(sql, st);
    if (r != SQLITE_OK) return r;
    r = sqlite3_step(st.get());
    if (r == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
      firstRow = t ? t : "";
      return SQLITE_OK;
    }
    firstRow.clear();
    return r == SQLITE_DONE ? SQLITE_OK : r;
  };

  // Everything up to the load only reads, so a file found bad here is set aside as it was.
  std::string result;
  if ((rc = query("PRAGMA quick_check", result)) != SQLITE_OK) return fail(rc);
  if (result != "ok") {
    why = "integrity check failed: " + (result.empty() ? std::string("no result") : result);
    return Outcome::Corrupt;
  }
  if ((rc = query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", result)) != SQLITE_OK)
    return fail(rc);
  std::vector<std::string> warnings;
  if (result != "0") {
    const Outcome loaded = load(*db, why, warnings);
    if (loaded != Outcome::Ok) {
      map_.clear();
      dirtyList_.clear();
      return loaded;
    }
  }
  if (readOnly) {
    for (const auto& w : warnings) log::warn(kTag, w);
    return Outcome::Ok;
  }

  // WAL with synchronous=NORMAL: a commit is durable against a process kill without an
  // fsync per commit (only checkpoints sync), and a torn write never damages the file.
  if ((rc = query("PRAGMA journal_mode=WAL", result)) != SQLITE_OK) return fail(rc);
  if (result != "wal")
    log::info(kTag,
              "the preferences file " + file.string() + " cannot use a write-ahead log; using journal mode " + result);
  for (const char* sql : {"PRAGMA synchronous=NORMAL", kCreateTable})
    if ((rc = query(sql, result)) != SQLITE_OK) return fail(rc);

  const std::pair<const char*, Stmt*> statements[] = {
      {"BEGIN IMMEDIATE", &db->begin},
      {"COMMIT", &db->commit},
      {"ROLLBACK", &db->rollback},
      {"INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", &db->upsert},
      {"DELETE FROM prefs WHERE key = ?1 AND type = ?2", &db->remove},
      {"DELETE FROM prefs", &db->removeAll},
  };
  for (const auto& [sql, stmt] : statements) {
    if ((rc = db->prepare(sql, *stmt)) != SQLITE_OK) {
      map_.clear();
      dirtyList_.clear();
      return fail(rc);
    }
  }

  // Called by SQLite after each commit with the log's length in pages; replaces SQLite's
  // own checkpoint on the committing thread.
  sqlite3_wal_hook(
      raw,
      [](void* self, sqlite3* conn, const char* name, int pages) {
        auto* prefs = static_cast<Prefs*>(self);
        if (pages >= kCheckpointPages && prefs->checkpointer_) prefs->checkpointer_->request();
        if (pages >= kForcedCheckpointPages || (pages >= kCheckpointPages && !prefs->checkpointer_))
          sqlite3_wal_checkpoint_v2(conn, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
      },
      this);
  if (sqlite3_threadsafe() != 0) {
    try {
      checkpointer_ = std::make_unique<Checkpointer>(file);
    } catch (const std::system_error&) {
      // No thread to be had: the hook checkpoints on this thread instead.
    }
  }

  db_ = std::move(db);
  // Held back until the file proved sound: a corrupt one gets one line only.
  for (const auto& w : warnings) log::warn(kTag, w);
  log::debug(kTag, "opened " + file.string() + " with " + std::to_string(map_.size()) + " keys");
  return Outcome::Ok;
}

// Reads every row into the map. A row whose value does not fit its type is clamped or
// dropped with a warning, and marked dirty so the next commit repairs the file.
Prefs::Outcome Prefs::load(Db& db, std::string& why, std::vector<std::string>& warnings) {
  sqlite3* raw = db.handle.get();
  Stmt select;
  int rc = db.prepare("SELECT key, type, value FROM prefs", select);
  if (rc != SQLITE_OK) {
    why = "its table cannot be read: " + errorText(raw, rc);
    return isCorruption(rc) ? Outcome::Corrupt : Outcome::Unusable;
  }
  sqlite3_stmt* st = select.get();
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT || sqlite3_column_type(st, 1) != SQLITE_TEXT) {
      warnings.push_back("ignored a preferences row whose key or type is not text (key " + describe(st, 0) + ", type " +
                         describe(st, 1) + ")");
      continue;
    }
    const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    const std::string_view type(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    const int vt = sqlite3_column_type(st, 2);
    const std::string name = "preference " + inQuotes(key);

    if (type == kIntType) {
      auto it = slotFor(key);
      constexpr auto kMin = std::numeric_limits<int>::min();
      constexpr auto kMax = std::numeric_limits<int>::max();
      if (vt == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(st, 2);
        if (v < kMin || v > kMax) {
          const int clamped = v < kMin ? kMin : kMax;
          warnings.push_back(name + " holds " + std::to_string(v) + ", outside the 32-bit integer range; clamped to " +
                             std::to_string(clamped));
          it->second.i = clamped;
          markDirty(it, kIntBit);
        } else {
          it->second.i = static_cast<int>(v);
        }
      } else if (vt == SQLITE_FLOAT && std::isfinite(sqlite3_column_double(st, 2))) {
        const double d = std::round(sqlite3_column_double(st, 2));
        const int v = d < kMin ? kMin : d > kMax ? kMax : static_cast<int>(d);
        warnings.push_back(name + " holds " + describe(st, 2) + " where an integer belongs; read as " +
                           std::to_string(v));
        it->second.i = v;
        markDirty(it, kIntBit);
      } else {
        warnings.push_back(name + " holds " + describe(st, 2) + " where an integer belongs; ignored");
        markDirty(it, kIntBit);  // the commit deletes the row
      }
    } else if (type == kFloatType) {
      auto it = slotFor(key);
      if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(st, 2);
        constexpr double kMax = std::numeric_limits<float>::max();
        if (!std::isfinite(d)) {
          warnings.push_back(name + " holds " + describe(st, 2) + ", not a finite number; ignored");
          markDirty(it, kFloatBit);
        } else if (d > kMax || d < -kMax) {
          const float clamped = d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
          warnings.push_back(name + " holds " + describe(st, 2) + ", outside the float range; clamped to " +
                             numberText(clamped));
          it->second.f = clamped;
          markDirty(it, kFloatBit);
        } else {
          it->second.f = static_cast<float>(d);
        }
      } else {
        warnings.push_back(name + " holds " + describe(st, 2) + " where a number belongs; ignored");
        markDirty(it, kFloatBit);
      }
    } else if (type == kStringType) {
      auto it = slotFor(key);
      if (vt == SQLITE_TEXT) {
        it->second.s.emplace(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                             static_cast<size_t>(sqlite3_column_bytes(st, 2)));
      } else {
        warnings.push_back(name + " holds " + describe(st, 2) + " where a string belongs; ignored");
        markDirty(it, kStringBit);
      }
    } else {
      // Left in the file: it may have been written by a newer build that knows the type.
      warnings.push_back(name + " has the unknown type " + inQuotes(type) + "; ignored");
    }
  }
  if (rc != SQLITE_DONE) {
    why = errorText(raw, rc);
    return isCorruption(rc) ? Outcome::Corrupt : Outcome::Unusable;
  }
  return Outcome::Ok;
}

Prefs::Map::iterator Prefs::slotFor(std::string_view key) {
  auto it = map_.find(key);
  if (it == map_.end()) it = map_.emplace(std::string(key), Slot{}).first;
  return it;
}

void Prefs::markDirty(Map::iterator it, std::uint8_t bits) {
  if (bits == 0) return;
  if (it->second.dirty == 0) dirtyList_.push_back(it);
  it->second.dirty |= bits;
}

std::optional<int> Prefs::getInt(std::string_view key) const {
  auto it = map_.find(key);
  return it == map_.end() ? std::nullopt : it->second.i;
}

std::optional<float> Prefs::getFloat(std::string_view key) const {
  auto it = map_.find(key);
  return it == map_.end() ? std::nullopt : it->second.f;
}

std::optional<std::string> Prefs::getString(std::string_view key) const {
  auto it = map_.find(key);
  return it == map_.end() ? std::nullopt : it->second.s;
}

void Prefs::setInt(std::string_view key, int value) {
  auto it = slotFor(key);
  if (it->second.i == value) return;  // unchanged: nothing to write
  it->second.i = value;
  markDirty(it, kIntBit);
}

void Prefs::setFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    log::warn(kTag,
              "refused to store " + numberText(value) + " under preference " + inQuotes(key) + ": not a finite number");
    return;
  }
  auto it = slotFor(key);
  auto& f = it->second.f;
  // Compared by bits so 0.0 and -0.0 are told apart.
  if (f && std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(value)) return;
  f = value;
  markDirty(it, kFloatBit);
}

void Prefs::setString(std::string_view key, std::string_view value) {
  auto it = slotFor(key);
  auto& s = it->second.s;
  if (s && *s == value) return;
  if (s)
    s->assign(value);
  else
    s.emplace(value);
  markDirty(it, kStringBit);
}

bool Prefs::hasKey(std::string_view key) const {
  auto it = map_.find(key);
  return it != map_.end() && !it->second.empty();
}

void Prefs::deleteKey(std::string_view key) {
  auto it = map_.find(key);
  if (it == map_.end()) return;
  Slot& s = it->second;
  const std::uint8_t present =
      static_cast<std::uint8_t>((s.i ? kIntBit : 0) | (s.f ? kFloatBit : 0) | (s.s ? kStringBit : 0));
  s.i.reset();
  s.f.reset();
  s.s.reset();
  markDirty(it, present);
}

void Prefs::deleteAll() {
  dirtyList_.clear();
  map_.clear();
  clearAll_ = true;
}

bool Prefs::dirty() const { return clearAll_ || !dirtyList_.empty(); }

bool Prefs::commit() {
  if (!dirty()) return true;
  if (db_) {
    // A frame commit never waits for the helper's checkpoint: it stays pending for the
    // next frame, quietly, since nothing failed.
    std::unique_lock<std::mutex> turn;
    if (checkpointer_ && !(turn = checkpointer_->tryTurn()).owns_lock()) return false;
    if (!commitToDb(false)) return false;
  }
  settle();
  return true;
}

bool Prefs::flush() {
  std::unique_lock<std::mutex> turn;
  if (checkpointer_) turn = checkpointer_->waitTurn();
  if (dirty()) {
    if (db_ && !commitToDb(true)) return false;
    settle();
  }
  if (db_) foldLog();
  return true;
}

void Prefs::settle() {
  for (auto it : dirtyList_) {
    it->second.dirty = 0;
    if (it->second.empty()) map_.erase(it);
  }
  dirtyList_.clear();
  clearAll_ = false;
}

// A disk that runs out of room. The write-ahead log is the one thing on it the store can
// give back: it only grows between checkpoints, so on a small or nearly full disk it fills
// the space while the data itself would fit many times over.
namespace {
bool isOutOfRoom(int rc) { return (rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR; }
}  // namespace

bool Prefs::commitToDb(bool force) {
  std::string why;
  int rc = SQLITE_OK;
  bool ok = writeTransaction(why, rc);
  if (!ok && isOutOfRoom(rc)) {
    // Folding the log takes fsyncs, so while the disk stays full it is tried on the 1st,
    // 2nd, 4th, ... failure in a row (at most every 64th), and on every forced commit.
    const int n = failures_ + 1;
    if (force || (n & (n - 1)) == 0 || n % 64 == 0)
      if (foldLog()) ok = writeTransaction(why, rc);
  }
  if (!ok) {
    if (!failing_)
      log::error(kTag, "could not save preferences to " + file_.string() + " (" + why +
                           "); the changes are kept and saving is retried at each commit");
    failing_ = true;
    ++failures_;
    return false;
  }
  if (failing_) log::info(kTag, "preferences are being saved again");
  failing_ = false;
  failures_ = 0;
  return true;
}

bool Prefs::foldLog() {
  int logPages = -1;
  int copied = -1;
  const int rc = sqlite3_wal_checkpoint_v2(db_->handle.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, &logPages, &copied);
  return rc == SQLITE_OK;
}

// One transaction with every pending change; rolled back whole on any failure.
bool Prefs::writeTransaction(std::string& why, int& rc) {
  Db& d = *db_;
  sqlite3* raw = d.handle.get();
  const auto fail = [&](int code) {
    rc = code;
    // SQLite rolls some failures back by itself; only roll back what is still open.
    if (!sqlite3_get_autocommit(raw)) d.run(d.rollback.get());
    return false;
  };

  if (int r = d.run(d.begin.get(), &why); r != SQLITE_DONE) return fail(r);
  if (clearAll_)
    if (int r = d.run(d.removeAll.get(), &why); r != SQLITE_DONE) return fail(r);

  sqlite3_stmt* up = d.upsert.get();
  sqlite3_stmt* rm = d.remove.get();
  for (auto it : dirtyList_) {
    const std::string& key = it->first;
    const Slot& s = it->second;
    int r = SQLITE_DONE;
    const auto write = [&](std::uint8_t bit, const char* type, bool present, auto bindValue) {
      if (!(s.dirty & bit)) return true;
      sqlite3_stmt* st = present ? up : rm;
      sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 2, type, -1, SQLITE_STATIC);
      if (present) bindValue(st);
      r = d.run(st, &why);
      return r == SQLITE_DONE;
    };
    const bool ok =
        write(kIntBit, kIntType, s.i.has_value(), [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 3, *s.i); }) &&
        write(kFloatBit, kFloatType, s.f.has_value(),
              [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, static_cast<double>(*s.f)); }) &&
        write(kStringBit, kStringType, s.s.has_value(), [&](sqlite3_stmt* st) {
          sqlite3_bind_text(st, 3, s.s->data(), static_cast<int>(s.s->size()), SQLITE_STATIC);
        });
    if (!ok) return fail(r);
  }
  if (int r = d.run(d.commit.get(), &why); r != SQLITE_DONE) return fail(r);
  rc = SQLITE_OK;
  return true;
}

std::vector<Prefs::Entry> Prefs::entries() const {
  std::vector<Entry> out;
  out.reserve(map_.size());
  for (const auto& [key, s] : map_)
    if (!s.empty()) out.push_back(Entry{key, s.i, s.f, s.s});
  return out;
}

std::string Prefs::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, s] : map_) {
    if (s.empty()) continue;
    nlohmann::json v = nlohmann::json::object();
    if (s.f) v["float"] = jsonFloat(*s.f);
    if (s.i) v["int"] = *s.i;
    if (s.s) v["string"] = *s.s;
    j[key] = std::move(v);
  }
  // Strings are the player's bytes; invalid UTF-8 is replaced rather than thrown on.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine
