/*
 * Each layout() call throws away the previous results and walks the object tree again from the
 * sorted root canvases. visit() places a node from its parent's Placement, passes alpha,
 * interactability and clipping down by value, lets sliders and layout groups adjust their
 * children, and only then descends. Graphics are appended to the draw and hit lists in walk order,
 * so later entries lie on top and hitTest() searches backwards. Placement works in canvas units
 * with y upwards, while the lists hold screen pixels with y downwards. Both lists and the node
 * table describe the tree as it was at the last layout().
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite_registry.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_input.h"

namespace engine::ui {
namespace {

// The slot fills the high 32 bits and the generation the low ones, so a new object in a reused
// slot does not match an old entry: slot 2, generation 5 gives 0x200000005.
std::uint64_t key(ObjectId id) { return (static_cast<std::uint64_t>(id.slot) << 32) | id.generation; }

Color multiply(const Color& a, const Color& b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

bool finite(const Rect& r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y);
}

// The widget behaviours of one object, sorted with one cast each.
struct Parts {
  RectTransform* rt = nullptr;
  Canvas* canvas = nullptr;
  CanvasGroup* group = nullptr;
  bool mask = false;
  Graphic* graphic = nullptr;
  Selectable* selectable = nullptr;
  Toggle* toggle = nullptr;
  Slider* slider = nullptr;
  ScrollRect* scroll = nullptr;
  LayoutGroup* layout = nullptr;
  LayoutElement* element = nullptr;
  ContentSizeFitter* fitter = nullptr;
};

// The first behaviour of each kind wins and disabled ones are passed over. RectTransform is the
// exception: it is taken even when disabled, so the object keeps its place.
Parts gather(const GameObject& o) {
  Parts p;
  for (const auto& b : o.behaviours()) {
    auto* u = dynamic_cast<UiBehaviour*>(b.get());
    if (!u) continue;
    const UiKind kind = u->uiKind();
    if (kind == UiKind::RectTransform) {
      if (!p.rt) p.rt = static_cast<RectTransform*>(u);
      continue;
    }
    if (!u->enabled()) continue;
    switch (kind) {
      case UiKind::Canvas:
        if (!p.canvas) p.canvas = static_cast<Canvas*>(u);
        break;
      case UiKind::CanvasGroup:
        if (!p.group) p.group = static_cast<CanvasGroup*>(u);
        break;
      case UiKind::RectMask:
        p.mask = true;
        break;
      case UiKind::Image:
      case UiKind::Text:
        if (!p.graphic) p.graphic = static_cast<Graphic*>(u);
        break;
      case UiKind::Button:
      case UiKind::Toggle:
      case UiKind::Slider:
      case UiKind::InputField:
        // These kinds share one selectable slot, but toggle and slider are also kept separately,
        // so a Toggle listed after a Button still controls its checkmark.
        if (!p.selectable) p.selectable = static_cast<Selectable*>(u);
        if (kind == UiKind::Toggle && !p.toggle) p.toggle = static_cast<Toggle*>(u);
        if (kind == UiKind::Slider && !p.slider) p.slider = static_cast<Slider*>(u);
        break;
      case UiKind::ScrollRect:
        if (!p.scroll) p.scroll = static_cast<ScrollRect*>(u);
        break;
      case UiKind::LayoutGroup:
        if (!p.layout) p.layout = static_cast<LayoutGroup*>(u);
        break;
      case UiKind::LayoutElement:
        if (!p.element) p.element = static_cast<LayoutElement*>(u);
        break;
      case UiKind::ContentSizeFitter:
        if (!p.fitter) p.fitter = static_cast<ContentSizeFitter*>(u);
        break;
      default:
        break;
    }
  }
  return p;
}

// A 1920x1080 screen with scale factor 1.5 gives a canvas of 1280x720, its origin at (640, 360)
// and a local rect from (-640, -360) to (640, 360).
Placement rootPlacement(const Canvas& c, Vec2 screen) {
  const float sf = canvasScaleFactor(screen, c.referenceResolution, c.matchWidthOrHeight);
  const Vec2 size = screen / sf;
  Placement p;
  p.origin = size * 0.5f;
  p.scale = Vec2(1.0f);
  p.local = Rect{-size * 0.5f, size * 0.5f};
  p.canvasRect = Rect{Vec2(0.0f), size};
  p.canvasScale = sf;
  return p;
}

// The anchors + pivot model (see rect_transform.h); no RectTransform fills the parent.
Placement placeChild(const Placement& parent, const RectTransform* rt, Vec2 localScale) {
  Vec2 aMin(0.0f), aMax(1.0f), pivot(0.5f), pos(0.0f), delta(0.0f);
  if (rt) {
    aMin = rt->anchorMin;
    aMax = rt->anchorMax;
    pivot = rt->pivot;
    pos = rt->anchoredPosition;
    delta = rt->sizeDelta;
  }
  const Rect& P = parent.local;
  const Vec2 a0 = P.min + P.size() * aMin, a1 = P.min + P.size() * aMax;
  // A rect pulled inside out by its size delta has no area (and is neither drawn nor touched).
  const Vec2 size = glm::max((a1 - a0) + delta, Vec2(0.0f));
  // The pivot point is found between the anchors and the local rect is measured from it, so scale
  // acts around the pivot. On one axis: parent local -100..100 with origin 100, anchors 0.5 and 1,
  // delta -20, pivot 0.5. The anchors fall at 0 and 100, the size is 80, the pivot at 50, the
  // origin 150 and the canvas rect 110..190.
  const Vec2 pivotPos = a0 + (a1 - a0) * pivot + pos;
  Placement c;
  c.origin = parent.origin + parent.scale * pivotPos;
  c.scale = parent.scale * localScale;
  c.local = Rect{-pivot * size, (Vec2(1.0f) - pivot) * size};
  c.canvasScale = parent.canvasScale;
  const Vec2 p0 = c.origin + c.scale * c.local.min, p1 = c.origin + c.scale * c.local.max;
  c.canvasRect = Rect{glm::min(p0, p1), glm::max(p0, p1)};  // a mirroring scale flips the corners
  return c;
}

Vec2 scaleXY(const GameObject& o) { return Vec2(o.localScale().x, o.localScale().y); }

// A rough glyph box of a sans font: half an em wide, one em per line, words wrapped greedily.
Vec2 estimateText(std::string_view text, float size, float wrapWidth) {
  const float advance = size * 0.5f;
  float widest = 0.0f;
  int lines = 0;
  while (true) {
    const auto nl = text.find('\n');
    const std::string_view para = text.substr(0, nl);
    ++lines;
    if (wrapWidth <= 0.0f) {
      widest = std::max(widest, static_cast<float>(utf8Length(para)) * advance);
    } else {
      float line = 0.0f;
      std::string_view rest = para;
      while (!rest.empty()) {
        const auto sp = rest.find(' ');
        const std::string_view word = rest.substr(0, sp);
        rest = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp + 1);
        float w = static_cast<float>(utf8Length(word)) * advance;
        // The extra advance is the space between words. At size 20 an advance is 10, so with a
        // wrap width of 100 "hello world" needs 50 + 10 + 50 = 110 and takes a second line.
        if (line > 0.0f && line + advance + w <= wrapWidth) {
          line += advance + w;
        } else {
          if (line > 0.0f) ++lines;
          // A word wider than the line is broken across lines.
          while (w > wrapWidth && wrapWidth >= advance) {
            ++lines;
            w -= std::floor(wrapWidth / advance) * advance;
          }
          line = w;
        }
        widest = std::max(widest, std::min(line, wrapWidth));
      }
    }
    // Text ending in a newline goes round once more and counts an empty last line; empty text
    // still counts as one line.
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return Vec2(widest, static_cast<float>(lines) * size);
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {}

void UiSystem::setScreenSize(Vec2 pixels) {
  // Written as a negated "all good" test so that NaN, which fails every comparison, is refused
  // too. The previous size stays in force.
  if (!(pixels.x > 0.0f && pixels.y > 0.0f && std::isfinite(pixels.x) && std::isfinite(pixels.y))) {
    log::warn("ui", "screen size " + std::to_string(pixels.x) + "x" + std::to_string(pixels.y) + " ignored");
    return;
  }
  screen_ = pixels;
}

void UiSystem::setTextMeasure(TextMeasure measure) { measure_ = std::move(measure); }

Vec2 UiSystem::measureText(std::string_view text, float fontSize, float wrapWidth) const {
  if (measure_) return measure_(text, fontSize, wrapWidth);
  return estimateText(text, fontSize, wrapWidth);
}

// Adding a canvas again replaces its old entry, so it is listed once, and the returned number is
// higher than those given out before.
std::uint64_t UiSystem::addCanvas(Canvas& c) {
  removeCanvas(c);
  canvases_.push_back(&c);
  return ++canvasSeq_;
}

void UiSystem::removeCanvas(Canvas& c) {
  const ObjectId id = c.id();
  std::erase_if(canvases_, [&](const Handle<Canvas>& h) { return h.id() == id || !h; });
}

// A canvas below another enabled canvas is laid out as part of that one, so it is left out here; a
// disabled ancestor canvas does not count. The result runs back to front, with equal sorting
// orders settled by sequence.
std::vector<Canvas*> UiSystem::rootCanvases() const {
  std::vector<Canvas*> out;
  for (const auto& h : canvases_) {
    Canvas* c = h.get();
    if (!c || !c->isActiveAndEnabled() || !c->gameObject().alive()) continue;
    bool nested = false;
    for (GameObject* at = c->gameObject().parent(); at && !nested; at = at->parent())
      if (auto* above = at->getComponent<Canvas>(); above && above->enabled()) nested = true;
    if (!nested) out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->sequence() < b->sequence();
  });
  return out;
}

Canvas* UiSystem::firstCanvas() const {
  auto roots = rootCanvases();
  return roots.empty() ? nullptr : roots.front();
}

// The y axis flips. On a screen 1080 high with factor 1.5, screen (300, 180) becomes canvas (200,
// 600). A zero, negative or NaN factor is treated as 1.
Vec2 UiSystem::screenToCanvas(Vec2 s, float sf) const {
  if (!(sf > 0.0f)) sf = 1.0f;
  return Vec2(s.x / sf, (screen_.y - s.y) / sf);
}

Vec2 UiSystem::canvasToScreen(Vec2 c, float sf) const { return Vec2(c.x * sf, screen_.y - c.y * sf); }

Rect UiSystem::canvasToScreen(const Rect& c, float sf) const {
  // The flip also swaps the edges: the canvas top becomes the smaller screen y. With height 1080
  // and factor 1.5, canvas y 100..200 becomes 780..930.
  return Rect{Vec2(c.min.x * sf, screen_.y - c.max.y * sf), Vec2(c.max.x * sf, screen_.y - c.min.y * sf)};
}

// Computes the place straight from the tree instead of nodes_, so it needs no earlier layout() and
// also works for objects the walk skipped. Without an enabled canvas at or above the object there
// is no result.
std::optional<Placement> UiSystem::placement(const GameObject& o) const {
  std::vector<const GameObject*> path;
  const Canvas* root = nullptr;
  std::size_t rootAt = 0;
  for (const GameObject* at = &o; at; at = at->parent()) {
    path.push_back(at);
    // The climb does not stop at the first canvas: the topmost enabled one wins, as in
    // rootCanvases().
    if (auto* c = at->getComponent<Canvas>(); c && c->enabled()) {
      root = c;
      rootAt = path.size() - 1;
    }
  }
  if (!root) return std::nullopt;
  Placement p = rootPlacement(*root, screen_);
  // The path was collected from child to root, so it is replayed backwards, starting just below
  // the canvas and ending at index 0, the object itself.
  for (std::size_t i = rootAt; i-- > 0;) p = placeChild(p, path[i]->getComponent<RectTransform>(), scaleXY(*path[i]));
  return p;
}

const LaidOut* UiSystem::laidOut(const GameObject& o) const {
  auto it = nodes_.find(key(o.id()));
  return it == nodes_.end() ? nullptr : &it->second;
}

// Entries hold ids, so an object that has died since the last layout is passed over and the target
// beneath it is returned.
GameObject* UiSystem::hitTest(Vec2 screen) const {
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it)
    if (it->rect.contains(screen))
      if (auto* o = static_cast<GameObject*>(lookupObject(it->object)); o && o->alive()) return o;
  return nullptr;
}

// Content comes first (layout group, then text or sprite, keeping the larger preferred size), and
// a LayoutElement then replaces it. Its negative fields mean "not set".
LayoutSizes UiSystem::layoutSizes(GameObject& o, int axis, Vec2 currentSize) {
  const Parts p = gather(o);
  LayoutSizes s;
  if (p.layout) s = p.layout->sizes(*this, axis, currentSize);
  if (p.graphic) {
    if (auto* text = dynamic_cast<Text*>(p.graphic)) {
      // Wrapped height depends on width, so axis 1 expects currentSize.x to be final already; the
      // width itself is measured unwrapped.
      const Vec2 m = measureText(text->text, text->fontSize, axis == 1 && text->wrap ? currentSize.x : 0.0f);
      s.preferred = std::max(s.preferred, m[axis]);
    } else if (auto* image = dynamic_cast<Image*>(p.graphic); image && !image->sprite.empty()) {
      if (auto* reg = world_.findSystem<SpriteRegistry>())
        if (const SpriteInfo* info = reg->find(image->sprite)) {
          if (image->type == ImageType::Sliced)
            s.min = std::max(s.min, axis == 0 ? info->border.x + info->border.z : info->border.y + info->border.w);
          s.preferred = std::max(s.preferred, info->size[axis]);
        }
    }
  }
  if (p.element) {
    const float mn = axis == 0 ? p.element->minWidth : p.element->minHeight;
    const float pr = axis == 0 ? p.element->preferredWidth : p.element->preferredHeight;
    const float fl = axis == 0 ? p.element->flexibleWidth : p.element->flexibleHeight;
    if (mn >= 0.0f) s.min = mn;
    if (pr >= 0.0f) s.preferred = pr;
    if (fl >= 0.0f) s.flexible = fl;
  }
  // A minimum can overtake the preferred size: preferred 120 with a minimum of 150 yields 150.
  s.preferred = std::max(s.preferred, s.min);
  return s;
}

// Binary search over whole sizes, relying on a larger size not fitting once a smaller one fails.
// When even the smallest does not fit, it is returned anyway.
float UiSystem::fitTextSize(const Text& t, Vec2 box) const {
  int lo = std::max(1, static_cast<int>(std::floor(std::min(t.minSize, t.maxSize))));
  int hi = std::max(lo, static_cast<int>(std::floor(std::max(t.minSize, t.maxSize))));
  auto fits = [&](int size) {
    const Vec2 m = measureText(t.text, static_cast<float>(size), t.wrap ? box.x : 0.0f);
    return m.x <= box.x + 0.01f && m.y <= box.y + 0.01f;
  };
  if (!fits(lo)) return static_cast<float>(lo);
  while (lo < hi) {
    // Rounding up keeps the loop moving: with lo 15 and hi 16 the middle is 16, whereas rounding
    // down would give 15 again and never end.
    const int mid = (lo + hi + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return static_cast<float>(lo);
}

// Pointers obtained from laidOut() must not be kept across this call, since the node table is
// cleared and refilled.
void UiSystem::layout() {
  ++layoutCount_;
  draws_.clear();
  hits_.clear();
  nodes_.clear();
  overrides_.clear();
  viewports_.clear();
  const auto roots = rootCanvases();
  for (std::size_t i = 0; i < roots.size(); ++i) {
    GameObject& o = roots[i]->gameObject();
    if (o.visible()) visit(o, nullptr, Inherited{}, static_cast<int>(i), 0);
  }
  // The keyboard and gamepad focus ring goes over everything.
  if (auto* focus = world_.findSystem<FocusNavigator>()) focus->afterLayout(*this, draws_);
}

namespace {
// Expresses the value through anchors, so fill and handle follow any track size. At 0.25 the fill
// spans 0..0.25, or 0.75..1 when reversed, and both handle anchors sit at 0.25 or 0.75. A Filled
// image keeps the whole track and changes its fillAmount instead.
void driveSlider(const Slider& s) {
  const bool vertical = s.direction == SliderDirection::BottomToTop || s.direction == SliderDirection::TopToBottom;
  const bool reverse = s.direction == SliderDirection::RightToLeft || s.direction == SliderDirection::TopToBottom;
  const int axis = vertical ? 1 : 0;
  const float t = s.normalizedValue();
  if (GameObject* f = s.fillRect.get()) {
    auto* rt = f->getComponent<RectTransform>();
    auto* img = f->getComponent<Image>();
    Vec2 mn(0.0f), mx(1.0f);
    if (img && img->type == ImageType::Filled) {
      img->fillAmount = t;
    } else if (reverse) {
      mn[axis] = 1.0f - t;
    } else {
      mx[axis] = t;
    }
    if (rt) rt->setAnchors(mn, mx);
  }
  if (GameObject* h = s.handleRect.get())
    if (auto* rt = h->getComponent<RectTransform>()) {
      Vec2 mn(0.0f), mx(1.0f);
      mn[axis] = mx[axis] = reverse ? 1.0f - t : t;
      rt->setAnchors(mn, mx);
    }
}
}  // namespace

// The order of steps matters: fit the size, place, record the node, set overrides, emit the
// graphic, arrange the children, then visit them. Each step reads what the earlier ones wrote.
void UiSystem::visit(GameObject& o, const Placement* parent, Inherited st, int canvasIndex, int depth) {
  if (depth > 256) {
    log::warn("ui", "widget tree deeper than 256 levels at \"" + o.path() + "\"; the rest is not laid out");
    return;
  }
  const Parts p = gather(o);

  if (parent && p.fitter && p.rt) {
    const Vec2 parentSize = parent->local.size();
    Vec2 current = parentSize * (p.rt->anchorMax - p.rt->anchorMin) + p.rt->sizeDelta;
    // Width is settled before height, so wrapped text is measured at the width it will really
    // have.
    for (int axis = 0; axis < 2; ++axis) {
      const FitMode mode = axis == 0 ? p.fitter->horizontalFit : p.fitter->verticalFit;
      if (mode == FitMode::Unconstrained) continue;
      const LayoutSizes s = layoutSizes(o, axis, current);
      const float size = mode == FitMode::MinSize ? s.min : s.preferred;
      // Solves placeChild()'s size formula for the delta. With a parent of 400, anchors 0 and 0.5
      // and a wanted size of 120, the delta is 120 - 200 = -80, and placement gets back 200 - 80 =
      // 120.
      p.rt->sizeDelta[axis] = size - parentSize[axis] * (p.rt->anchorMax[axis] - p.rt->anchorMin[axis]);
      current[axis] = size;
    }
  }

  LaidOut node;
  // Only layout() passes a null parent, and it does so for root canvases, hence the use of
  // p.canvas here.
  node.place = parent ? placeChild(*parent, p.rt, scaleXY(o)) : rootPlacement(*p.canvas, screen_);
  node.screenRect = canvasToScreen(node.place.canvasRect, node.place.canvasScale);
  if (p.group) {
    // Groups normally combine, so alpha 0.5 inside 0.5 gives 0.25; this flag makes the group start
    // afresh with its own values.
    if (p.group->ignoreParentGroups) {
      st.alpha = p.group->alpha;
      st.interactable = p.group->interactable;
      st.blocks = p.group->blocksRaycasts;
    } else {
      st.alpha *= p.group->alpha;
      st.interactable = st.interactable && p.group->interactable;
      st.blocks = st.blocks && p.group->blocksRaycasts;
    }
    // A non-finite alpha hides the subtree instead of passing NaN on to the colours below.
    if (!std::isfinite(st.alpha)) st.alpha = 0.0f;
    st.alpha = clamp01(st.alpha);
  }
  // The node records the clip it inherited. A mask on this object cuts its children, not its own
  // graphic.
  node.clipped = st.clipped;
  node.screenClip = st.clip;
  node.alpha = st.alpha;
  node.interactable = st.interactable;
  node.blocksRaycasts = st.blocks;
  node.canvas = canvasIndex;
  const LaidOut& stored = nodes_[key(o.id())] = node;

  // Runs before the children are visited, so a fill or handle below the slider is placed with its
  // new anchors in this same pass.
  if (p.slider && p.slider->isActiveAndEnabled()) driveSlider(*p.slider);
  if (p.selectable) {
    const bool interactable = st.interactable && p.selectable->interactable;
    const SelectionState s = !interactable               ? SelectionState::Disabled
                             : p.selectable->isPressed() ? SelectionState::Pressed
                                                         : SelectionState::Normal;
    // The target graphic may sit on this object or on another one. The override waits under the
    // graphic's id until emitGraphic() looks it up later in the pass.
    if (Graphic* g = p.selectable->graphic()) {
      StateOverride& ov = overrides_[key(g->id())];
      ov.tint = p.selectable->stateColor(s);
      ov.sprite = p.selectable->stateSprite(s);
    }
  }
  // The entry may already carry a tint from a selectable, so only its hidden flag is changed.
  if (p.toggle)
    if (Graphic* check = p.toggle->checkmark.get()) overrides_[key(check->id())].hidden = !p.toggle->isOn();

  if (p.graphic) {
    // The size is resolved before emitting, because emitGraphic() reads it through
    // resolvedFontSize().
    if (auto* text = dynamic_cast<Text*>(p.graphic))
      text->resolvedSize_ = text->bestFit ? fitTextSize(*text, stored.place.local.size()) : text->fontSize;
    emitGraphic(*p.graphic, stored, canvasIndex);
  }

  // Needs this object's final size, and must come before the loop below so that the children are
  // placed from the arranged values.
  if (p.layout) p.layout->arrange(*this, stored.place.local.size());

  // The viewport is usually met further down the walk, so its id is remembered and compared at
  // each node. Without a viewport the scrolling object clips its own children.
  if (p.scroll) viewports_.push_back(p.scroll->viewport ? p.scroll->viewport.id() : o.id());
  const bool clipsChildren = p.mask || std::find(viewports_.begin(), viewports_.end(), o.id()) != viewports_.end();
  Inherited childSt = st;
  if (clipsChildren) {
    // Nested clips only shrink: the child area is the overlap of this rect with the one inherited.
    childSt.clip = st.clipped ? stored.screenRect.intersect(st.clip) : stored.screenRect;
    childSt.clipped = true;
  }
  const Placement place = stored.place;  // nodes_ may rehash while the children are added
  const auto children = o.children();
  for (GameObject* c : children)
    if (c->activeInHierarchy() && c->alive() && c->visible()) visit(*c, &place, childSt, canvasIndex, depth + 1);
}

void UiSystem::emitGraphic(Graphic& g, const LaidOut& node, int canvasIndex) {
  StateOverride ov;
  if (auto it = overrides_.find(key(g.id())); it != overrides_.end()) ov = it->second;
  if (ov.hidden) return;
  const Rect screen = node.screenRect;
  if (!finite(screen)) return;
  // Touch is decided before visibility, so a fully transparent graphic still takes touches. Only
  // the part inside the clip counts, and nothing is recorded when that part is empty.
  if (g.raycastTarget && node.blocksRaycasts) {
    const Rect hit = node.clipped ? screen.intersect(node.screenClip) : screen;
    if (!hit.empty()) hits_.push_back({hit, g.gameObject().id()});
  }
  Color color = multiply(g.color, ov.tint);
  color.a *= node.alpha;
  // The negated test also drops a NaN alpha.
  if (!(color.a > 0.0f) || screen.empty()) return;
  // Only graphics wholly outside the clip are dropped; a partly visible one keeps its full rect
  // and carries the clip along.
  if (node.clipped && screen.intersect(node.screenClip).empty()) return;

  DrawItem d;
  d.source = g.gameObject().id();
  d.canvas = canvasIndex;
  d.rect = screen;
  d.clipped = node.clipped;
  d.clip = node.screenClip;
  d.color = color;
  // A mirroring scale is negative, and without abs() it would give negative borders and font
  // sizes.
  const Vec2 pixelScale = glm::abs(node.place.scale) * node.place.canvasScale;
  if (auto* image = dynamic_cast<Image*>(&g)) {
    d.kind = DrawItem::Kind::Image;
    d.sprite = ov.sprite ? *ov.sprite : image->sprite;
    d.imageType = image->type;
    d.fillMethod = image->fillMethod;
    d.fillAmount = image->clampedFill();
    d.fillOrigin = image->fillOrigin;
    d.fillClockwise = image->fillClockwise;
    if (image->type == ImageType::Filled && d.fillAmount <= 0.0f) return;
    if (auto* reg = world_.findSystem<SpriteRegistry>(); reg && !d.sprite.empty())
      if (const SpriteInfo* info = reg->find(d.sprite)) {
        d.spriteSize = info->size;
        // Borders go from sprite units to screen pixels: 12 at a canvas scale of 1.5 becomes 18.
        d.border = Vec4(info->border.x * pixelScale.x, info->border.y * pixelScale.y, info->border.z * pixelScale.x,
                        info->border.w * pixelScale.y);
        if (image->preserveAspect && image->type != ImageType::Sliced && info->size.x > 0 && info->size.y > 0) {
          // Largest rect of the sprite's shape inside the widget, centred.
          const float aspect = info->size.x / info->size.y;
          Vec2 size = screen.size();
          // A 100x50 sprite has aspect 2. In a 300x100 widget the ratio 3 is larger, so the width
          // shrinks to 200 and the height stays. Only the drawn rect changes; the touch rect above
          // remains the whole widget.
          if (size.x / size.y > aspect)
            size.x = size.y * aspect;
          else
            size.y = size.x / aspect;
          const Vec2 c = screen.center();
          d.rect = Rect{c - size * 0.5f, c + size * 0.5f};
        }
      }
  } else if (auto* text = dynamic_cast<Text*>(&g)) {
    if (text->text.empty()) return;
    d.kind = DrawItem::Kind::Text;
    d.text = text->text;
    // Text has a single size, so only the vertical scale applies.
    d.fontSize = text->resolvedFontSize() * pixelScale.y;
    d.alignment = text->alignment;
    d.wrap = text->wrap;
    d.bold = text->bold;
  }
  draws_.push_back(std::move(d));
}

// UiSystem is requested first because UiInput's constructor fetches it from the world.
// SpriteRegistry and FocusNavigator are looked up with findSystem() during layout, which carries
// on without them.
void install(World& world) {
  world.system<UiSystem>();
  world.system<SpriteRegistry>();
  world.system<UiInput>();
  world.system<Tweener>();
  world.system<FocusNavigator>();
}

}  // namespace engine::ui
