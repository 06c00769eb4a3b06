// A game killed at any instant (swiped away, out of memory) must come back with a
// readable store holding at least its last completed commit, and nothing half-written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "support/temp_dir.h"

namespace {
using engine::LogCapture;
using engine::LogLevel;
using engine::Prefs;
using testing_support::TempDir;

constexpr int kSlots = 64;
std::string slotKey(int n) { return std::string("k").append(std::to_string(n % kSlots)); }

// Child: plays frames forever, each one a handful of writes and a commit, then tells
// the parent the frame number it committed. Continues from whatever the store holds.
[[noreturn]] void playFrames(const std::filesystem::path& file, int out) {
  auto p = Prefs::open(file);
  int n = p->getInt("frame").value_or(0);
  for (;;) {
    ++n;
    p->setInt("frame", n);
    p->setInt("frameCopy", n);
    p->setString("frameText", std::to_string(n));
    p->setFloat("half", static_cast<float>(n) * 0.5f);
    p->setInt(slotKey(n), n);
    if (n % 5 == 0) p->deleteKey(slotKey(n + kSlots / 2));
    if (!p->commit()) {
      if (p->failing()) _exit(3);
      continue;  // put off while the store's helper folds the log: lands with the next frame
    }
    if (write(out, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
  }
}

// Reads one frame number; false at end of pipe.
bool readFrame(int in, int& n) {
  for (;;) {
    const ssize_t r = read(in, &n, sizeof n);
    if (r == static_cast<ssize_t>(sizeof n)) return true;
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
}

TEST(PrefsKill, KilledWhileCommittingKeepsTheLastCommittedFrame) {
  TempDir dir;
  const auto file = dir / "prefs.db";
  int previous = 0;
  // Frames per run; the long runs grow the log past the point where the store starts
  // folding it back into the file, so some kills land during that too.
  const int runs[] = {20, 57, 94, 131, 168, 205, 1100, 1800, 2500};
  for (int round = 0; round < static_cast<int>(std::size(runs)); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      close(fds[0]);
      playFrames(file, fds[1]);
    }
    close(fds[1]);

    // Let it run, then a varying extra moment, so kills land at different points of the
    // commit.
    int last = 0;
    for (int seen = 0; seen < runs[round]; ++seen) ASSERT_TRUE(readFrame(fds[0], last)) << "the child stopped early";
    usleep(static_cast<useconds_t>(round * 731 % 3000));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited by itself with " << WEXITSTATUS(status);
    for (int n; readFrame(fds[0], n);) last = n;
    close(fds[0]);
    ASSERT_GT(last, previous);

    LogCapture log;
    auto p = Prefs::open(file);
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
    ASSERT_FALSE(p->movedAsideTo().has_value());
    const auto frame = p->getInt("frame");
    ASSERT_TRUE(frame.has_value());
    // The child may have committed one more frame than it managed to report.
    EXPECT_GE(*frame, last);
    EXPECT_LE(*frame, last + 1);
    // Everything from the same transaction, and nothing from a later one.
    EXPECT_EQ(p->getInt("frameCopy"), *frame);
    EXPECT_EQ(p->getString("frameText"), std::to_string(*frame));
    EXPECT_EQ(p->getFloat("half"), static_cast<float>(*frame) * 0.5f);
    EXPECT_EQ(p->getInt(slotKey(*frame)), *frame);
    if (*frame % 5 == 0) {
      EXPECT_FALSE(p->hasKey(slotKey(*frame + kSlots / 2)));
    }
    for (const auto& e : p->entries()) {
      if (e.key.size() > 1 && e.key[0] == 'k') {
        EXPECT_LE(e.i.value_or(0), *frame) << e.key;
      }
    }
    previous = *frame;
  }
}

}  // namespace
