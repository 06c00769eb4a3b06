// What the store does with a damaged database or tampered rows: the game must start,
// say clearly what happened, and keep the old bytes for a look.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <variant>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "support/temp_dir.h"

namespace {
using engine::LogCapture;
using engine::LogLevel;
using engine::Prefs;
using testing_support::TempDir;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// that need the file to exist must check for that. Stream buffer iterators take the bytes raw,
// without skipping whitespace.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Compares file contents without printing them (they are binary and large).
testing::AssertionResult holds(const fs::path& p, const std::string& expected) {
  // A missing file reads as empty here, so it fails the comparison unless the expected bytes are
  // empty too.
  const std::string actual = readBytes(p);
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << p << " holds " << actual.size() << " bytes that differ from the expected "
                                     << expected.size();
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The same n and seed give the same bytes, so a test can rebuild the expected content instead of
// keeping it. The first byte is seed * 17, 17 for seed 1, where a SQLite header starts with 'S'
// (83). The i >> 3 term stretches the repeat from 256 bytes to 2048, and neighbouring seeds differ
// by 17 at each position.
std::string garbage(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 3)) & 0xff);
  return s;
}

// A real store with enough keys to span several pages, closed (so the log is folded
// back into the main file).
void writeStore(const fs::path& file, int keys) {
  // There is no commit call: the keys reach the file when `p` is destroyed at the end of the
  // function.
  auto p = Prefs::open(file);
  for (int i = 0; i < keys; ++i) p->setString("key" + std::to_string(i), std::string(20, 'v'));
}

// sqlite3_open creates the file if there is none, which the UnreadableSchema damage relies on. A
// failed ASSERT leaves only this function, not the test that called it.
void execSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  // The message belongs to SQLite's allocator and must go back through sqlite3_free, which accepts
  // the null left by a successful call.
  sqlite3_free(err);
  sqlite3_close(db);
}

// `apply` gets a path where nothing exists yet and must leave a non-empty file there. `name`
// becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct Damage {
  const char* name;
  std::function<void(const fs::path&)> apply;
};

// GoogleTest finds this by argument type; without it a failing parameter would be printed as raw
// object bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class PrefsCorruption : public testing::TestWithParam<Damage> {};

// Opens the store twice: the first opening must set the damaged file aside and give a working
// empty store, the second must find that replacement sound and have nothing to report.
TEST_P(PrefsCorruption, IsMovedAsideWithOneLineAndTheStoreStartsEmpty) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  GetParam().apply(file);
  // Taken before the store touches the file, as the reference for what the moved copy must hold.
  // The check for emptiness also catches a damage that wrote no file.
  const std::string before = readBytes(file);
  ASSERT_FALSE(before.empty());

  // Declared outside the block because the moved copy is checked once more after the first store
  // has closed and the second has opened.
  std::optional<fs::path> aside;
  {
    LogCapture log;
    auto p = Prefs::open(file);
    ASSERT_NE(p, nullptr);
    // An ASSERT, since the next line indexes the first record.
    ASSERT_EQ(log.records().size(), 1u);
    const auto& line = log.records()[0];
    EXPECT_GE(line.level, LogLevel::Warning);
    EXPECT_EQ(line.tag, "prefs");

    aside = p->movedAsideTo();
    ASSERT_TRUE(aside.has_value());
    EXPECT_TRUE(std::regex_match(aside->filename().string(), std::regex(R"(prefs\.db\.corrupt-\d+)"))) << *aside;
    EXPECT_NE(line.message.find(file.string()), std::string::npos) << line.message;
    EXPECT_NE(line.message.find(aside->string()), std::string::npos) << line.message;
    EXPECT_TRUE(holds(*aside, before));

    // The store keeps the path it was asked for; only the old content went elsewhere.
    EXPECT_EQ(p->file(), file);
    EXPECT_TRUE(p->entries().empty());
    p->setInt("default", 1);
    EXPECT_TRUE(p->commit());
  }
  LogCapture log;
  auto p = Prefs::open(file);
  EXPECT_TRUE(log.records().empty());
  EXPECT_FALSE(p->movedAsideTo().has_value());
  EXPECT_EQ(p->getInt("default"), 1);
  EXPECT_TRUE(holds(*aside, before));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, PrefsCorruption,
    testing::Values(Damage{"GarbageBytes", [](const fs::path& f) { writeBytes(f, garbage(4096, 1)); }},
                    Damage{"ShortGarbage", [](const fs::path& f) { writeBytes(f, "not a database"); }},
                    Damage{"Truncated",
                           [](const fs::path& f) {
                             writeStore(f, 400);
                             const std::string bytes = readBytes(f);
                             // The first half keeps the SQLite header, but the page count recorded
                             // in it no longer fits the file's length.
                             writeBytes(f, bytes.substr(0, bytes.size() / 2));
                           }},
                    Damage{"DamagedPage",  // passes the header check, fails the integrity check
                           [](const fs::path& f) {
                             writeStore(f, 400);
                             std::string bytes = readBytes(f);
                             ASSERT_GT(bytes.size(), 3 * 4096u);
                             // Taking 4096 bytes as a page, this overwrites offsets 4104 to 6095,
                             // which is 1992 bytes of the second page. The first page, with the
                             // file header and the schema, stays whole, and so do the first 8
                             // bytes of the damaged one.
                             for (size_t i = 4096 + 8; i < 4096 + 2000; ++i) bytes[i] = 0x5a;
                             writeBytes(f, bytes);
                           }},
                    Damage{"UnreadableSchema",  // a sound SQLite file, but not one of ours
                           [](const fs::path& f) {
                             // The table has the store's own name but columns a and b in place of
                             // key, type and value.
                             execSql(f, "CREATE TABLE prefs (a, b); INSERT INTO prefs VALUES (1, 2)");
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

// The log companions travel with the main file: a stale -wal left next to the new
// database would be replayed into it.
TEST(PrefsRecovery, CompanionFilesAreMovedWithTheDatabase) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  writeBytes(file, garbage(8192, 2));
  // Different seeds and lengths, so a companion moved under the other's name would not pass for
  // the right one.
  const std::string wal = garbage(5000, 3);
  const std::string shm = garbage(32768, 4);
  writeBytes(dir / "prefs.db-wal", wal);
  writeBytes(dir / "prefs.db-shm", shm);

  auto p = Prefs::open(file);
  ASSERT_TRUE(p->movedAsideTo().has_value());
  // SQLite finds a log by adding "-wal" to the database's name, so the companions must take the
  // new name of the main file for the set to stay together.
  EXPECT_TRUE(holds(p->movedAsideTo()->string() + "-wal", wal));
  EXPECT_TRUE(holds(p->movedAsideTo()->string() + "-shm", shm));
  p->setInt("dollars", 300);
  EXPECT_TRUE(p->commit());
  // Closes the store, so that the next line reads the value from disk and not from this object's
  // memory.
  p.reset();
  EXPECT_EQ(Prefs::open(file)->getInt("dollars"), 300);
}

TEST(PrefsRecovery, SecondCorruptionDoesNotOverwriteTheFirst) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  writeBytes(file, garbage(4096, 5));
  // The store is a temporary, closed by the end of this statement, so the fresh database it left
  // can be overwritten with new garbage two lines down.
  const auto first = Prefs::open(file)->movedAsideTo();
  writeBytes(file, garbage(4096, 6));
  const auto second = Prefs::open(file)->movedAsideTo();
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(holds(*first, garbage(4096, 5)));
  EXPECT_TRUE(holds(*second, garbage(4096, 6)));
}

TEST(PrefsRecovery, EmptyFileIsAFreshStore) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  // SQLite takes a zero-length file for an empty database, so this must not count as damage: no
  // warning and nothing moved aside.
  writeBytes(file, "");
  LogCapture log;
  auto p = Prefs::open(file);
  EXPECT_EQ(log.count(LogLevel::Warning), 0);
  EXPECT_FALSE(p->movedAsideTo().has_value());
  p->setInt("default", 1);
  EXPECT_TRUE(p->commit());
}

// Rows whose value does not fit their type, as a hand-edited or damaged file could hold.
TEST(PrefsRecovery, TamperedRowsAreClampedOrSkippedAndTheRestLoads) {
  using Value = std::variant<std::monostate, sqlite3_int64, double, std::string, std::vector<char>>;
  // `type` is text in a column of its own while `value` is bound with its own storage class, so
  // the two can disagree. With both `i` and `f` empty, the store should have no value for the key.
  struct Row {
    const char* key;
    const char* type;
    Value value;
    std::optional<int> i;  // what the store should read
    std::optional<float> f;
  };
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  // Finite numbers out of range are clamped: 5'000'000'000 becomes 2147483647, and 1e300 becomes
  // the largest float, about 3.4e38. A fraction in an int row is rounded, 2.6 to 3. Infinities are
  // dropped, not clamped, and so are nulls and values of the wrong kind.
  const std::vector<Row> rows = {
      {"bigInt", "int", sqlite3_int64{5'000'000'000}, kMax, {}},
      {"smallInt", "int", sqlite3_int64{-5'000'000'000}, kMin, {}},
      {"textInt", "int", std::string("abc"), {}, {}},
      {"nullInt", "int", std::monostate{}, {}, {}},
      {"realInt", "int", 2.6, 3, {}},
      {"infInt", "int", std::numeric_limits<double>::infinity(), {}, {}},
      {"nullFloat", "float", std::monostate{}, {}, {}},
      {"textFloat", "float", std::string("fast"), {}, {}},
      {"hugeFloat", "float", 1e300, {}, std::numeric_limits<float>::max()},
      {"infFloat", "float", -std::numeric_limits<double>::infinity(), {}, {}},
      {"blobString", "string", std::vector<char>{'\0', 'x'}, {}, {}},
      {"numberString", "string", sqlite3_int64{42}, {}, {}},
      {"good", "float", std::string("x"), {}, {}},  // "good" also has a sound int row
      {"future", "bool", sqlite3_int64{1}, {}, {}},
  };

  TempDir dir;
  const auto file = dir / "prefs.db";
  {
    // Creates the table and a few sound rows through the store itself. The block closes it before
    // the raw connection below opens the same file.
    auto p = Prefs::open(file);
    p->setInt("good", 7);
    p->setString("playerName", "Ann");
    p->setFloat("Sensitivity", 0.5f);
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &st, nullptr),
              SQLITE_OK);
    for (const auto& r : rows) {
      sqlite3_bind_text(st, 1, r.key, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, r.type, -1, SQLITE_STATIC);
      // The lambda is generic and the branches are `if constexpr` because a bind call for another
      // alternative would not compile with this `v`. SQLITE_STATIC makes no copy, which holds here
      // because `v` refers into `rows`, and that outlives the step.
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) sqlite3_bind_null(st, 3);
            if constexpr (std::is_same_v<T, sqlite3_int64>) sqlite3_bind_int64(st, 3, v);
            if constexpr (std::is_same_v<T, double>) sqlite3_bind_double(st, 3, v);
            if constexpr (std::is_same_v<T, std::string>)
              sqlite3_bind_text(st, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
            if constexpr (std::is_same_v<T, std::vector<char>>)
              sqlite3_bind_blob(st, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
          },
          r.value);
      ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << r.key << ": " << sqlite3_errmsg(db);
      // Makes the statement ready for the next row. The old bindings survive a reset, but the
      // three parameters are bound anew in each round.
      sqlite3_reset(st);
    }
    // Must come before the close, since sqlite3_close refuses a connection that still has open
    // statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
  }

  {
    LogCapture log;
    auto p = Prefs::open(file);
    // Bad rows in a sound database are mended in place; the file is not set aside for them.
    EXPECT_FALSE(p->movedAsideTo().has_value());
    EXPECT_EQ(log.count(LogLevel::Warning), static_cast<int>(rows.size()));
    for (const auto& r : rows) {
      SCOPED_TRACE(r.key);
      // The quotes keep a key from also matching as part of a longer word in another row's
      // warning.
      EXPECT_EQ(log.count(LogLevel::Warning, std::string("\"").append(r.key).append("\"")), 1);
      if (std::string_view(r.key) == "good") continue;
      // Each key goes through the three getters, so a value must show under its own type only:
      // bigInt reads as an int but gives no float and no string.
      EXPECT_EQ(p->getInt(r.key), r.i);
      EXPECT_EQ(p->getFloat(r.key), r.f);
      EXPECT_EQ(p->getString(r.key), std::nullopt);
      // Tests whether a value is expected, not what it is, so an expected 0 would count as present
      // too.
      EXPECT_EQ(p->hasKey(r.key), r.i || r.f);
    }
    EXPECT_EQ(p->getInt("good"), 7);
    EXPECT_EQ(p->getFloat("good"), std::nullopt);
    EXPECT_EQ(p->getString("playerName"), "Ann");
    EXPECT_EQ(p->getFloat("Sensitivity"), 0.5f);
    // Nothing has been set since the store was opened, so the pending changes can only come from
    // loading.
    EXPECT_TRUE(p->dirty()) << "the repairs are written by the next commit";
    EXPECT_TRUE(p->commit());
  }
  // Repaired: clamped values were written back and broken rows removed. The row of an
  // unknown type is left for whichever build wrote it.
  LogCapture log;
  auto p = Prefs::open(file);
  // One warning is left of the fourteen: the thirteen rows with a known type no longer give cause
  // for any.
  EXPECT_EQ(log.count(LogLevel::Warning), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "\"future\""), 1);
  EXPECT_EQ(p->getInt("bigInt"), kMax);
  EXPECT_EQ(p->getFloat("hugeFloat"), std::numeric_limits<float>::max());
  EXPECT_EQ(p->getInt("good"), 7);
  // The row that was left alone does not count as a pending change, though it is still warned
  // about.
  EXPECT_FALSE(p->dirty());
}

}  // namespace
