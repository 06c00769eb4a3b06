#pragma once
// The preferences store: every piece of the player's progress and settings, as a
// persistent map from case-sensitive string keys to 32-bit integers, floats and strings.
//
// The three types are kept apart: one key may hold an int and a float at once, and each
// typed getter sees only its own type. Reads and writes go to a map in memory, so a write
// is seen by every reader at once and costs no I/O; commit() writes everything changed
// since the last commit to an SQLite database (WAL journal) in one transaction. A process
// kill loses at most the writes since the last commit and never corrupts the file.
//
// Main thread only: the API has no locking. A file store runs one helper thread of its
// own, which folds the write-ahead log back into the file and starts the log over; both
// take fsyncs, which must not land on a frame, so a commit() that meets the helper at work
// is put off to the next call instead of waiting. Do not fork while a file store is open.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Prefs {
 public:
  // Opens (or creates, with its folders) the database at `file`. Never fails: a corrupt
  // database is moved aside and replaced by an empty one; a database that can be read but
  // not written (a read-only disk or folder) is loaded and played from memory, saving
  // nothing (readOnly()); when the file cannot be used at all the store falls back to
  // memory only. Each case is logged once.
  static std::unique_ptr<Prefs> open(const std::filesystem::path& file);
  // Reads the database at `file` without changing anything next to it: no folder or file
  // is created, a corrupt file stays where it is, and writes to the store are never saved.
  // Null with `error` set when the file is missing, corrupt or unreadable.
  static std::unique_ptr<Prefs> openReadOnly(const std::filesystem::path& file, std::string& error);
  // A store that keeps nothing after it is destroyed (tests, fallback).
  static std::unique_ptr<Prefs> inMemory();

  // The process-wide store that game code reaches through static accessors. Not owned;
  // a store that is destroyed while current clears it.
  static Prefs* current();
  static void setCurrent(Prefs* prefs);

  ~Prefs();  // commits what is pending
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  std::optional<int> getInt(std::string_view key) const;
  std::optional<float> getFloat(std::string_view key) const;
  std::optional<std::string> getString(std::string_view key) const;

  void setInt(std::string_view key, int value);
  // NaN and infinities cannot be stored (no reader could make sense of them); such a
  // write is refused with a warning and the previous value stays.
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);

  bool hasKey(std::string_view key) const;  // of any type
  void deleteKey(std::string_view key);     // all types of the key
  void deleteAll();

  // Writes every change since the last successful commit in one transaction, into the
  // write-ahead log (seen by any new connection once this returns true; no fsync). On
  // failure the changes stay pending for the next call and false is returned; so too,
  // without a message, while the helper thread folds the log (a few milliseconds every few
  // hundred commits). Cheap when nothing changed, so it can run every frame.
  bool commit();
  // A commit that must land now (the app is paused or quits): always tried, whatever the
  // retry pacing of a failing disk or the helper's work (it waits for that), and the
  // write-ahead log is folded back into the file afterwards so it takes no space while the
  // game is away.
  bool flush();
  bool dirty() const;
  // The last commit that tried the file could not write it (a full or failing disk). A
  // commit put off while the helper thread folds the log is not a failure.
  bool failing() const { return failing_; }
  // Loaded from a file that cannot be written: changes live in memory only.
  bool readOnly() const { return readOnly_; }

  struct Entry {
    std::string key;
    std::optional<int> i;
    std::optional<float> f;
    std::optional<std::string> s;
  };
  std::vector<Entry> entries() const;  // sorted by key, byte order
  // Every entry on one line, keys sorted, each type of a key under its own name:
  // {"dollars":{"int":300},"playerName":{"string":"Ann"},"x":{"float":1.5,"int":2}}
  std::string toJson() const;

  // Empty when in memory only; a read-only store keeps the file it was read from.
  const std::filesystem::path& file() const { return file_; }
  // Where open() moved a corrupt database, if it found one.
  std::optional<std::filesystem::path> movedAsideTo() const { return movedAsideTo_; }

 private:
  // Bit per type, in the dirty mask of a slot.
  enum : std::uint8_t { kIntBit = 1, kFloatBit = 2, kStringBit = 4 };

  struct Slot {
    std::optional<int> i;
    std::optional<float> f;
    std::optional<std::string> s;
    std::uint8_t dirty = 0;  // types whose stored row must be rewritten or deleted
    bool empty() const { return !i && !f && !s; }
  };
  using Map = std::map<std::string, Slot, std::less<>>;

  struct Db;                 // the SQLite connection and its prepared statements
  class Checkpointer;        // folds the write-ahead log back into the file, off the main thread
  enum class Outcome : int;  // of attaching a database file

  Prefs();
  // Read-only loads the rows and stops: no journal mode, table, statements or checkpoints.
  Outcome attach(const std::filesystem::path& file, std::string& why, bool readOnly = false);
  Outcome load(Db& db, std::string& why, std::vector<std::string>& warnings);
  Map::iterator slotFor(std::string_view key);
  void markDirty(Map::iterator it, std::uint8_t bits);
  bool commitToDb(bool force);
  bool writeTransaction(std::string& why, int& rc);
  bool foldLog();  // a checkpoint that empties the write-ahead log; false when it could not
  void settle();   // forgets dirty marks once the changes are stored

  Map map_;
  std::vector<Map::iterator> dirtyList_;  // slots with a non-zero dirty mask
  bool clearAll_ = false;                 // deleteAll() since the last commit
  std::unique_ptr<Db> db_;
  std::unique_ptr<Checkpointer> checkpointer_;
  std::filesystem::path file_;
  std::optional<std::filesystem::path> movedAsideTo_;
  bool failing_ = false;  // the last commit failed; keeps a failing disk from flooding the log
  int failures_ = 0;      // commits failed in a row, which paces the log folds of a full disk
  bool readOnly_ = false;
};

}  // namespace engine
