// The store is committed from an SDL event watch as the system sends "will enter background"
// or "terminating", before any event loop has seen the event (a phone's has stopped by then).
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "support/temp_dir.h"

namespace {

// What another reader of the file finds committed.
std::optional<int> storedInt(const std::filesystem::path& file, const std::string& key) {
  std::string error;
  auto reader = engine::Prefs::openReadOnly(file, error);
  if (!reader) return std::nullopt;
  return reader->getInt(key);
}

void push(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

class StoreWatch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  testing_support::TempDir dir;
};

TEST_F(StoreWatch, BackgroundAndTerminatingCommitAtOnceAndOtherEventsDoNot) {
  struct Case {
    Uint32 type;
    bool commits;
  };
  const Case cases[] = {{SDL_APP_WILLENTERBACKGROUND, true},
                        {SDL_APP_TERMINATING, true},
                        {SDL_APP_DIDENTERFOREGROUND, false},
                        {SDL_APP_LOWMEMORY, false},
                        {SDL_WINDOWEVENT, false}};
  const auto file = dir / "prefs.db";
  auto store = engine::Prefs::open(file);
  engine::platform::StoreCommitWatch watch(*store);
  int value = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    store->setInt("dollars", ++value);
    const int before = watch.commits();
    push(c.type);  // nothing pumps the queue: only the watch can have committed
    EXPECT_EQ(watch.commits(), before + (c.commits ? 1 : 0));
    if (c.commits) {
      EXPECT_EQ(storedInt(file, "dollars"), value);
      EXPECT_FALSE(store->dirty());
    } else {
      EXPECT_NE(storedInt(file, "dollars"), value);
      EXPECT_TRUE(store->dirty());
    }
  }
}

TEST_F(StoreWatch, AWatchThatIsGoneCommitsNothing) {
  const auto file = dir / "prefs.db";
  auto store = engine::Prefs::open(file);
  { engine::platform::StoreCommitWatch watch(*store); }
  store->setInt("dollars", 7);
  push(SDL_APP_WILLENTERBACKGROUND);
  EXPECT_EQ(storedInt(file, "dollars"), std::nullopt);
  EXPECT_TRUE(store->dirty());
}

}  // namespace
