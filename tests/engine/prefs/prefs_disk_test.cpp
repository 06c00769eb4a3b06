// A store on a disk that fills up or turns read-only: what fits must still be saved, and a
// store that can only be read must still be played with the player's progress.
// These mount a small tmpfs of their own, which takes root; elsewhere they are skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "support/temp_dir.h"

namespace {
using engine::LogCapture;
using engine::LogLevel;
using engine::Prefs;
using testing_support::TempDir;
namespace fs = std::filesystem;

// A tmpfs of `bytes` mounted on a fresh folder, unmounted with the object.
class SmallDisk {
 public:
  explicit SmallDisk(long bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  fs::path operator/(const std::string& name) const { return dir_ / name; }
  bool makeReadOnly() { return ::mount("tmpfs", dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  // Takes all but `leave` bytes of the free space.
  void fill(const std::string& name, long leave) {
    const auto space = fs::space(dir_.path());
    const long take = static_cast<long>(space.available) - leave;
    if (take > 0) std::ofstream(dir_ / name, std::ios::binary) << std::string(static_cast<size_t>(take), 'x');
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_;
};

#define REQUIRE_DISK(disk) \
  if (!(disk).mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << (disk).why()

// The store of a player with some progress: about 8 KB of keys.
void writeProgress(Prefs& p) {
  for (int i = 0; i < 60; ++i) p.setString("progress" + std::to_string(i), std::string(60, 'p'));
  p.setInt("dollars", 300);
  ASSERT_TRUE(p.commit());
}

TEST(PrefsDisk, AFullDiskKeepsSavingWhatFits) {
  SmallDisk disk(256 * 1024);
  REQUIRE_DISK(disk);
  const auto file = disk / "prefs.db";
  writeProgress(*Prefs::open(file));
  // Left: the log's index (32 KB while the store is open) and room for a few commits.
  disk.fill("filler", 64 * 1024);
  {
    LogCapture log;
    auto p = Prefs::open(file);
    // A session's worth of commits: each one appends to the write-ahead log, which on its
    // own fills this disk long before it is folded back.
    int failed = 0;
    for (int frame = 1; frame <= 400; ++frame) {
      p->setInt("dollars", 300 + frame);
      p->setInt("kills", frame);
      if (!p->commit()) ++failed;
    }
    EXPECT_EQ(failed, 0) << "commits failed although the store fits the disk many times over";
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
  }
  // Closed: the log is folded back and removed, so nothing is left taking space.
  EXPECT_FALSE(fs::exists(file.string() + "-wal"));
  auto again = Prefs::open(file);
  EXPECT_EQ(again->getInt("dollars"), 700);
  EXPECT_EQ(again->getInt("kills"), 400);
}

TEST(PrefsDisk, ADiskThatRunsOutKeepsTheChangesAndSavesThemOnceThereIsRoom) {
  SmallDisk disk(256 * 1024);
  REQUIRE_DISK(disk);
  const auto file = disk / "prefs.db";
  LogCapture log;
  auto p = Prefs::open(file);
  writeProgress(*p);
  ASSERT_TRUE(p->flush());
  disk.fill("filler", 0);
  // A change far larger than the space left cannot be saved: it stays pending, said once.
  p->setString("big", std::string(64 * 1024, 'b'));
  p->setInt("dollars", 999);
  EXPECT_FALSE(p->commit());
  EXPECT_FALSE(p->commit());
  EXPECT_FALSE(p->flush());
  EXPECT_TRUE(p->dirty());
  EXPECT_EQ(log.count(LogLevel::Error), 1);
  fs::remove(disk / "filler");
  EXPECT_TRUE(p->flush());
  EXPECT_EQ(log.count(LogLevel::Info, "being saved again"), 1);
  p.reset();
  auto again = Prefs::open(file);
  EXPECT_EQ(again->getInt("dollars"), 999);
  EXPECT_EQ(again->getString("big")->size(), 64u * 1024u);
}

TEST(PrefsDisk, AReadOnlyStoreIsPlayedWithItsProgressAndSaysSo) {
  SmallDisk disk(256 * 1024);
  REQUIRE_DISK(disk);
  const auto file = disk / "prefs.db";
  {
    auto p = Prefs::open(file);
    writeProgress(*p);
  }
  ASSERT_TRUE(disk.makeReadOnly());
  LogCapture log;
  auto p = Prefs::open(file);
  EXPECT_TRUE(p->readOnly());
  EXPECT_EQ(p->getInt("dollars"), 300);
  EXPECT_EQ(p->getString("progress7"), std::string(60, 'p'));
  EXPECT_EQ(log.count(LogLevel::Warning), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "read-only"), 1);
  // Play goes on in memory; commits neither fail loudly nor touch the disk.
  p->setInt("dollars", 500);
  EXPECT_TRUE(p->commit());
  EXPECT_EQ(p->getInt("dollars"), 500);
  EXPECT_EQ(log.count(LogLevel::Warning), 1);
}

}  // namespace
