/*
 * Times three parts of the UI on worlds built in memory: collecting the draw list of a store-like
 * screen, sending a tap through input, and advancing tweens. Each benchmark makes its own world
 * and installs the UI before the timed loop, so setup stays out of the figures. The first two
 * share one screen builder, which takes the tile count.
 */
#include <benchmark/benchmark.h>

#include "engine/scene/world.h"
#include "engine/ui/ui.h"

namespace ui = engine::ui;
using engine::Vec2;

// A store screen: top bar, tabs, a scroll view with a grid of tiles (picture, name, price, button).
static void buildStore(engine::World& w, int tiles) {
  auto* canvas = w.createObject("Canvas");
  canvas->addComponent<ui::RectTransform>();
  canvas->addComponent<ui::Canvas>();
  auto* screen = w.createObject("Store", canvas);
  screen->addComponent<ui::RectTransform>()->stretch();
  screen->addComponent<ui::CanvasGroup>();
  auto* view = w.createObject("View", screen);
  auto* vrt = view->addComponent<ui::RectTransform>();
  vrt->sizeDelta = Vec2(1000, 500);
  view->addComponent<ui::Image>();
  auto* scroll = view->addComponent<ui::ScrollRect>();
  auto* content = w.createObject("Content", view);
  auto* crt = content->addComponent<ui::RectTransform>();
  crt->setAnchors(Vec2(0, 1), Vec2(1, 1));
  crt->pivot = Vec2(0.5f, 1);
  auto* grid = content->addComponent<ui::GridLayoutGroup>();
  // Five 180-wide cells with four gaps of 10 take 940 of the view's 1000, so 75 tiles make 15
  // rows, far taller than the 500-high view.
  grid->cellSize = Vec2(180, 220);
  grid->spacing = Vec2(10, 10);
  // The height comes from the grid's rows, so the content grows with the tile count.
  content->addComponent<ui::ContentSizeFitter>()->verticalFit = ui::FitMode::PreferredSize;
  scroll->content = content;
  for (int i = 0; i < tiles; ++i) {
    auto* tile = w.createObject("Tile", content);
    tile->addComponent<ui::RectTransform>();
    tile->addComponent<ui::Image>();
    tile->addComponent<ui::Button>();
    for (const char* part : {"Icon", "Name", "Price"}) {
      auto* p = w.createObject(part, tile);
      p->addComponent<ui::RectTransform>()->stretch();
      // Only "Icon" starts with I; the other two parts become text.
      if (part[0] == 'I')
        p->addComponent<ui::Image>();
      else
        p->addComponent<ui::Text>()->text = "Shotgun 1200";
    }
  }
}

static void BM_LayoutAndDrawList(benchmark::State& state) {
  engine::World w;
  ui::install(w);
  buildStore(w, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ui::collectDrawList(w, Vec2(2520, 1080)).size());
  // A tile is four objects, itself and three parts: 20 tiles give a label of 85.
  state.SetLabel(std::to_string(state.range(0) * 4 + 5) + " objects");
}
BENCHMARK(BM_LayoutAndDrawList)->Arg(20)->Arg(75)->Unit(benchmark::kMicrosecond);

static void BM_TapThroughRouting(benchmark::State& state) {
  engine::World w;
  ui::install(w);
  buildStore(w, 75);
  auto& input = w.system<ui::UiInput>();
  for (auto _ : state) {
    // Press and release share an id and a point, so no pointer stays held into the next iteration.
    input.pointerDown(1, Vec2(1000, 500));
    input.pointerUp(1, Vec2(1000, 500));
    input.processNow();
  }
}
BENCHMARK(BM_TapThroughRouting)->Unit(benchmark::kMicrosecond);

static void BM_Tweens(benchmark::State& state) {
  engine::World w;
  ui::install(w);
  auto* o = w.createObject("O");
  auto& t = w.system<ui::Tweener>();
  // Endless loops keep all 200 tweens running however many iterations are timed.
  for (int i = 0; i < 200; ++i) t.scaleTo(*o, engine::Vec3(2), 1.0f).loops(-1, ui::LoopType::Yoyo);
  // Only the tweener advances, by one 60 Hz frame; the world itself is not stepped.
  for (auto _ : state) t.animate(1 / 60.0f);
}
BENCHMARK(BM_Tweens)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
