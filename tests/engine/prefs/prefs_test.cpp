// Behaviour of the preferences store as game code sees it: typed keys, persistence,
// commit semantics, fallbacks.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "support/temp_dir.h"

namespace {
using engine::LogCapture;
using engine::LogLevel;
using engine::Prefs;
using testing_support::TempDir;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(Prefs, TypesAreKeptApartAndKeysAreCaseSensitive) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  {
    auto p = Prefs::open(file);
    p->setInt("x", 2);
    p->setFloat("x", 1.5f);
    p->setString("x", "two");
    p->setInt("Sound", 1);
    p->setInt("sound", 0);
    p->setFloat("Sensitivity", 0.25f);
    ASSERT_TRUE(p->commit());
  }
  auto p = Prefs::open(file);
  EXPECT_EQ(p->getInt("x"), 2);
  EXPECT_EQ(p->getFloat("x"), 1.5f);
  EXPECT_EQ(p->getString("x"), "two");
  EXPECT_EQ(p->getInt("Sound"), 1);
  EXPECT_EQ(p->getInt("sound"), 0);
  EXPECT_FALSE(p->hasKey("SOUND"));
  // A typed getter never reads another type's value.
  EXPECT_EQ(p->getInt("Sensitivity"), std::nullopt);
  EXPECT_EQ(p->getString("Sensitivity"), std::nullopt);
  EXPECT_TRUE(p->hasKey("Sensitivity"));

  p->setInt("sound", 5);
  EXPECT_EQ(p->getInt("Sound"), 1);

  p->deleteKey("x");  // every type goes
  EXPECT_FALSE(p->hasKey("x"));
  EXPECT_EQ(p->getFloat("x"), std::nullopt);
  EXPECT_EQ(p->getString("x"), std::nullopt);
  ASSERT_TRUE(p->commit());
  p.reset();
  p = Prefs::open(file);
  EXPECT_FALSE(p->hasKey("x"));
  EXPECT_EQ(p->getInt("sound"), 5);
}

TEST(Prefs, ValuesSurviveReopenExactly) {
  struct Case {
    std::string key;
    std::optional<int> i;
    std::optional<float> f;
    std::optional<std::string> s;
  };
  const std::vector<Case> cases = {
      {"intMin", std::numeric_limits<int>::min(), {}, {}},
      {"intMax", std::numeric_limits<int>::max(), {}, {}},
      {"minusOne", -1, {}, {}},
      {"negZero", {}, -0.0f, {}},
      {"floatMax", {}, std::numeric_limits<float>::max(), {}},
      {"denormal", {}, std::numeric_limits<float>::denorm_min(), {}},
      {"tenth", {}, 0.1f, {}},
      {"emptyString", {}, {}, std::string()},
      {"utf8", {}, {}, "Ánn ☃"},
      {"embeddedNul", {}, {}, std::string("a\0b", 3)},
      {"long", {}, {}, std::string(10000, 'z')},
      {"'; DROP TABLE prefs; --", 1, {}, "quote ' and \" survive"},
      {std::string("nul\0key", 7), 3, {}, {}},
      {"", 4, {}, {}},
  };
  TempDir dir;
  const auto file = dir / "sub" / "folders" / "prefs.db";  // folders are created
  {
    auto p = Prefs::open(file);
    for (const auto& c : cases) {
      if (c.i) p->setInt(c.key, *c.i);
      if (c.f) p->setFloat(c.key, *c.f);
      if (c.s) p->setString(c.key, *c.s);
    }
    ASSERT_TRUE(p->commit());
  }
  auto p = Prefs::open(file);
  EXPECT_EQ(p->file(), file);
  EXPECT_EQ(p->entries().size(), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(p->hasKey(c.key));
    EXPECT_EQ(p->getInt(c.key), c.i);
    EXPECT_EQ(p->getString(c.key), c.s);
    ASSERT_EQ(p->getFloat(c.key).has_value(), c.f.has_value());
    if (c.f) {
      EXPECT_EQ(bits(*p->getFloat(c.key)), bits(*c.f));
    }
  }
}

TEST(Prefs, ChangingSignOfZeroIsAWrite) {
  auto p = Prefs::inMemory();
  p->setFloat("z", 0.0f);
  p->commit();
  p->setFloat("z", -0.0f);
  EXPECT_TRUE(p->dirty());
  EXPECT_TRUE(std::signbit(*p->getFloat("z")));
}

TEST(Prefs, DirtyTracksPendingWritesOnly) {
  TempDir dir;
  auto p = Prefs::open(dir / "prefs.db");
  EXPECT_FALSE(p->dirty());
  p->setInt("dollars", 300);
  EXPECT_TRUE(p->dirty());
  EXPECT_TRUE(p->commit());
  EXPECT_FALSE(p->dirty());
  p->setInt("dollars", 300);  // same value: nothing to write
  EXPECT_FALSE(p->dirty());
  p->deleteKey("absent");
  EXPECT_FALSE(p->dirty());
  p->deleteKey("dollars");
  EXPECT_TRUE(p->dirty());
  EXPECT_TRUE(p->commit());
  EXPECT_FALSE(p->dirty());
}

TEST(Prefs, DeleteAllThenWritesKeepsOnlyTheNewWrites) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  {
    auto p = Prefs::open(file);
    p->setInt("dollars", 300);
    p->setString("playerName", "Ann");
    p->setFloat("Sensitivity", 2.0f);
    ASSERT_TRUE(p->commit());
    p->deleteAll();
    EXPECT_FALSE(p->hasKey("dollars"));
    EXPECT_TRUE(p->entries().empty());
    p->setInt("default", 1);
    p->setFloat("dollars", 1.0f);  // deleted then written again as another type
    ASSERT_TRUE(p->commit());
  }
  auto p = Prefs::open(file);
  ASSERT_EQ(p->entries().size(), 2u);
  EXPECT_EQ(p->getInt("default"), 1);
  EXPECT_EQ(p->getInt("dollars"), std::nullopt);
  EXPECT_EQ(p->getFloat("dollars"), 1.0f);
  EXPECT_FALSE(p->hasKey("playerName"));
}

TEST(Prefs, DeleteThenRewriteBeforeCommit) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  {
    auto p = Prefs::open(file);
    p->setInt("k", 1);
    p->setString("k", "one");
    ASSERT_TRUE(p->commit());
    p->deleteKey("k");
    p->setString("k", "again");
    ASSERT_TRUE(p->commit());
  }
  auto p = Prefs::open(file);
  EXPECT_EQ(p->getInt("k"), std::nullopt);
  EXPECT_EQ(p->getString("k"), "again");
}

TEST(Prefs, DestructorCommitsPendingWrites) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  Prefs::open(file)->setInt("dollars", 450);
  EXPECT_EQ(Prefs::open(file)->getInt("dollars"), 450);
}

// A process that dies before commit() keeps what it committed and nothing after it,
// though its own reads saw the later writes at once.
TEST(Prefs, UncommittedWritesAreVisibleButLostOnKill) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    auto p = Prefs::open(file);
    p->setInt("dollars", 100);
    p->setString("playerName", "Ann");
    if (!p->commit()) _exit(2);
    p->setInt("dollars", 250);
    p->setInt("goldBar", 5);
    p->deleteKey("playerName");
    const bool seen = p->getInt("dollars") == 250 && p->getInt("goldBar") == 5 && !p->hasKey("playerName");
    _exit(seen ? 0 : 1);  // no destructor, no commit
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the child did not see its own uncommitted writes";

  auto p = Prefs::open(file);
  EXPECT_EQ(p->getInt("dollars"), 100);
  EXPECT_EQ(p->getString("playerName"), "Ann");
  EXPECT_FALSE(p->hasKey("goldBar"));
}

TEST(Prefs, FailedCommitKeepsChangesForTheNextTry) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  auto p = Prefs::open(file);
  p->setInt("dollars", 300);
  ASSERT_TRUE(p->commit());

  // Another connection holding the write lock makes our commits fail.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  p->setInt("dollars", 50);
  p->deleteKey("dollars");
  p->setString("playerName", "Ann");
  {
    LogCapture log;
    EXPECT_FALSE(p->commit());
    EXPECT_FALSE(p->commit());
    EXPECT_TRUE(p->dirty());
    // One line for a failing disk, not one per frame.
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_EQ(log.count(LogLevel::Error, file.string()), 1);
  }
  EXPECT_EQ(p->getString("playerName"), "Ann");

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_TRUE(p->commit());
  EXPECT_FALSE(p->dirty());
  p.reset();

  p = Prefs::open(file);
  EXPECT_FALSE(p->hasKey("dollars"));
  EXPECT_EQ(p->getString("playerName"), "Ann");
}

// Commits append to a write-ahead log that must be folded back into the file now and
// then, or a long session would fill the disk.
TEST(Prefs, LogStaysBoundedUnderManyCommits) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  auto p = Prefs::open(file);
  constexpr int kCommits = 8000;  // one page each: 32 MB of log if nothing folded it back
  for (int i = 1; i <= kCommits; ++i) {
    p->setInt("frame", i);
    ASSERT_TRUE(p->commit() || !p->failing());  // put off while the helper folds the log
  }
  const auto wal = std::filesystem::path(file.string() + "-wal");
  ASSERT_TRUE(std::filesystem::exists(wal));
  EXPECT_LT(std::filesystem::file_size(wal), 20u << 20);
  p.reset();
  EXPECT_EQ(Prefs::open(file)->getInt("frame"), kCommits);
}

// The int stored under `key` as a connection of its own sees the file now, or -1.
int storedInt(const std::filesystem::path& file, const char* key) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1 AND type = 'int'", -1, &st, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

// At a frame pace the store's helper thread folds the log back into the file and starts it
// over, so the log stays near the size that wakes the helper (about 4 MB) rather than the
// size at which the main thread would fold it itself (16 MB). A commit that meets the
// helper at work is put off, not failed; one that returns true is in the file for any new
// connection; and whatever was put off lands by the time the store closes.
TEST(Prefs, HelperFoldsTheLogWhileFrameCommitsGoOn) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  auto p = Prefs::open(file);
  for (int k = 0; k < 200; ++k) p->setInt("key" + std::to_string(k), 0);
  ASSERT_TRUE(p->commit());
  const auto wal = std::filesystem::path(file.string() + "-wal");
  constexpr int kFrames = 1500;  // about 4500 pages of log
  std::uintmax_t largest = 0;
  int putOff = 0;
  for (int i = 1; i <= kFrames; ++i) {
    for (int k = 0; k < 10; ++k) p->setInt("key" + std::to_string(k * 17), i);
    if (p->commit()) {
      if (i % 100 == 0) ASSERT_EQ(storedInt(file, "key0"), i) << "frame " << i;
    } else {
      ASSERT_FALSE(p->failing());
      ++putOff;
    }
    std::error_code ec;
    largest = std::max(largest, std::filesystem::file_size(wal, ec));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_LT(largest, 2000u * 4096u) << putOff << " commits were put off";
  p.reset();
  p = Prefs::open(file);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(p->getInt("key" + std::to_string(k * 17)), kFrames);
}

TEST(Prefs, UnusableLocationFallsBackToMemory) {
  TempDir dir;
  { std::ofstream(dir / "plainFile") << "x"; }
  std::filesystem::create_directories(dir / "aDirectory");
  const std::vector<std::filesystem::path> places = {
      dir / "plainFile" / "prefs.db",  // the folder cannot be created
      dir / "aDirectory",              // the file cannot be opened
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place);
    LogCapture log;
    auto p = Prefs::open(place);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    EXPECT_EQ(log.count(LogLevel::Error, "in memory only"), 1);
    EXPECT_TRUE(p->file().empty());
    p->setInt("dollars", 10);
    EXPECT_EQ(p->getInt("dollars"), 10);
    EXPECT_TRUE(p->commit());
    EXPECT_FALSE(p->dirty());
    EXPECT_EQ(p->getInt("dollars"), 10);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "aDirectory"));
}

TEST(Prefs, NonFiniteFloatsAreRefused) {
  auto p = Prefs::inMemory();
  p->setFloat("Sensitivity", 1.5f);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    LogCapture log;
    p->setFloat("Sensitivity", bad);
    EXPECT_EQ(log.count(LogLevel::Warning, "\"Sensitivity\""), 1);
    EXPECT_EQ(p->getFloat("Sensitivity"), 1.5f);
  }
  p->setFloat("fresh", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(p->hasKey("fresh"));
}

TEST(Prefs, EntriesAndJsonAreSortedByteWise) {
  auto p = Prefs::inMemory();
  p->setString("playerName", "Ann");
  p->setInt("dollars", 300);
  p->setInt("x", 2);
  p->setFloat("x", 1.5f);
  p->setFloat("tenth", 0.1f);
  p->setInt("B", 1);
  p->setInt("\xc3\x89t\xc3\xa9", 1);  // non-ASCII sorts after every ASCII key
  p->setInt("gone", 1);
  p->deleteKey("gone");

  std::vector<std::string> keys;
  for (const auto& e : p->entries()) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "dollars", "playerName", "tenth", "x", "\xc3\x89t\xc3\xa9"}));
  const auto x = p->entries()[4];
  EXPECT_EQ(x.i, 2);
  EXPECT_EQ(x.f, 1.5f);
  EXPECT_EQ(x.s, std::nullopt);

  const std::string text = p->toJson();
  const auto parsed = nlohmann::json::parse(text);
  const auto expected = nlohmann::json::parse(R"({
    "B": {"int": 1}, "dollars": {"int": 300}, "playerName": {"string": "Ann"},
    "tenth": {"float": 0.1}, "x": {"float": 1.5, "int": 2}, "\u00c9t\u00e9": {"int": 1}})");
  EXPECT_EQ(parsed, expected) << text;
  EXPECT_NE(text.find("0.1"), std::string::npos) << "floats are written in their shortest form: " << text;
  EXPECT_LT(text.find("\"dollars\""), text.find("\"playerName\""));
  EXPECT_LT(text.find("\"playerName\""), text.find("\"x\""));

  EXPECT_EQ(Prefs::inMemory()->toJson(), "{}");
}

TEST(Prefs, JsonSurvivesInvalidUtf8) {
  auto p = Prefs::inMemory();
  p->setString("name", "\xff\xfe");
  EXPECT_NO_THROW(nlohmann::json::parse(p->toJson()));
}

TEST(Prefs, CurrentIsClearedWhenItsStoreGoes) {
  auto p = Prefs::inMemory();
  Prefs::setCurrent(p.get());
  EXPECT_EQ(Prefs::current(), p.get());
  auto other = Prefs::inMemory();
  other.reset();
  EXPECT_EQ(Prefs::current(), p.get());
  p.reset();
  EXPECT_EQ(Prefs::current(), nullptr);
}

}  // namespace
