#include "engine/ui/focus_navigator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/modal.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite_registry.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

ROTLINE_BEHAVIOUR(FocusScope) {}

void FocusScope::onEnable() { world().system<FocusNavigator>().scopeEnabled(); }

void FocusScope::onDisable() {
  if (FocusNavigator* f = world().findSystem<FocusNavigator>()) f->scopeDisabled();
}

namespace {

constexpr const char* kRingSprite = "focus_ring";

constexpr std::size_t kRecent = 16;

bool under(const GameObject& o, const GameObject& root) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (p == &root) return true;
  return false;
}

bool underScope(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (const FocusScope* s = p->getComponent<FocusScope>(); s && s->isActiveAndEnabled()) return true;
  return false;
}

ScrollRect* scrollAbove(const GameObject& o) {
  for (const GameObject* p = o.parent(); p; p = p->parent())
    if (ScrollRect* s = p->getComponent<ScrollRect>(); s && s->isActiveAndEnabled()) return s;
  return nullptr;
}

Vec2 unitOf(FocusDirection d) {
  switch (d) {
    case FocusDirection::Up:
      return {0.0f, -1.0f};
    case FocusDirection::Down:
      return {0.0f, 1.0f};
    case FocusDirection::Left:
      return {-1.0f, 0.0f};
    case FocusDirection::Right:
      return {1.0f, 0.0f};
  }
  return {0.0f, 0.0f};
}

// The last shown modal panel in drawing order: the one on top.
GameObject* topmostModal(const UiSystem& ui) {
  GameObject* top = nullptr;
  auto visit = [&](auto& self, GameObject& o) -> void {
    if (!o.activeInHierarchy()) return;
    if (const Modal* m = o.getComponent<Modal>(); m && m->isActiveAndEnabled()) top = &o;
    for (GameObject* c : o.children()) self(self, *c);
  };
  for (Canvas* c : ui.rootCanvases()) visit(visit, c->gameObject());
  return top;
}

}  // namespace

int nearestInDirection(const Rect& from, const std::vector<Rect>& candidates, FocusDirection d) {
  const Vec2 dir = unitOf(d);
  const bool vertical = dir.y != 0.0f;
  // First the buttons in the focused one's own row (or column) whose middle lies past its
  // edge that way, as a player reads "left of PLAY"; then any past the edge (a button a
  // little lower but off to the side is not "below" while something straight below is);
  // failing those, any whose middle lies that way at all.
  enum class Pass { InLine, PastEdge, Any };
  for (const Pass pass : {Pass::InLine, Pass::PastEdge, Pass::Any}) {
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const Rect& r = candidates[i];
      const Vec2 offset = r.center() - from.center();
      const float along = offset.x * dir.x + offset.y * dir.y;
      const float edge = vertical ? from.size().y * 0.5f : from.size().x * 0.5f;
      if (!(along > (pass == Pass::Any ? 0.5f : edge))) continue;
      // Sideways only what does not overlap counts: a wide button straight below is below
      // wherever along it the focused one sits.
      const float gap = vertical ? std::max({0.0f, r.min.x - from.max.x, from.min.x - r.max.x})
                                 : std::max({0.0f, r.min.y - from.max.y, from.min.y - r.max.y});
      if (pass == Pass::InLine && gap > 0.0f) continue;
      // Of two in line, the one whose middle is nearer the focused one's middle.
      const float across = std::abs(vertical ? offset.x : offset.y);
      const float score = along + 2.0f * gap + 0.25f * across;
      if (score < bestScore) {
        bestScore = score;
        best = static_cast<int>(i);
      }
    }
    if (best >= 0) return best;
  }
  return -1;
}

FocusNavigator::Context FocusNavigator::context() const {
  Context c;
  if (modalShown(world_)) {
    c.engaged = true;
    c.modal = true;
    if (const UiSystem* ui = world_.findSystem<UiSystem>())
      if (GameObject* top = topmostModal(*ui)) c.root = top->id();
    return c;
  }
  c.engaged = scopes_ > 0;
  return c;
}

bool FocusNavigator::engaged() const { return context().engaged; }

std::vector<Selectable*> FocusNavigator::candidates() const { return candidatesIn(context()); }

std::vector<Selectable*> FocusNavigator::candidatesIn(const Context& c) const {
  std::vector<Selectable*> out;
  const UiSystem* ui = world_.findSystem<UiSystem>();
  if (!ui || !c.engaged) return out;
  const GameObject* root = c.root ? static_cast<GameObject*>(lookupObject(c.root)) : nullptr;
  const Rect screen{Vec2(0.0f), ui->screenSize()};
  for (Selectable* b : world_.findObjectsOfType<Selectable>()) {
    if (!b->isInteractable()) continue;
    const GameObject& o = b->gameObject();
    if (c.modal ? (root ? !under(o, *root) : !inShownModal(o)) : !underScope(o)) continue;
    const LaidOut* n = ui->laidOut(o);
    if (!n || !n->blocksRaycasts || !n->interactable || n->alpha < 0.05f) continue;
    const Rect onScreen = n->screenRect.intersect(screen);
    if (onScreen.empty()) continue;
    const Rect seen = n->clipped ? onScreen.intersect(n->screenClip) : onScreen;
    if (seen.empty()) {
      // Scrolled out of its view: reachable, the view scrolls to it.
      const ScrollRect* s = scrollAbove(o);
      const Rect view = n->screenClip.intersect(screen);
      if (!s || view.empty()) continue;
      const GameObject* atView = ui->hitTest(view.center());
      if (!atView || !under(*atView, s->gameObject())) continue;
      out.push_back(b);
      continue;
    }
    // Covered by something that would take the tap instead: not reachable by touch either.
    if (findPressHandler(ui->hitTest(seen.center())) != b) continue;
    out.push_back(b);
  }
  return out;
}

void FocusNavigator::focus(Selectable* b) {
  focused_ = b;
  chosen_ = b != nullptr;
  if (!b) return;
  std::erase_if(recent_, [b](const Handle<Selectable>& h) { return !h.get() || h.get() == b; });
  recent_.push_back(b);
  if (recent_.size() > kRecent) recent_.erase(recent_.begin());
}

Selectable* FocusNavigator::settle() {
  const Context c = context();
  const std::vector<Selectable*> cands = candidatesIn(c);
  if (cands.empty()) return nullptr;
  auto isCandidate = [&](Selectable* b) { return b && std::find(cands.begin(), cands.end(), b) != cands.end(); };
  if (Selectable* b = focused_.get(); chosen_ && isCandidate(b)) return b;
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
    if (Selectable* b = it->get(); isCandidate(b)) {
      focus(b);
      return b;
    }
  // The largest is the screen's main action (PLAY, the mode cards); one within a quarter of
  // the largest ties with it, and ties go to the first in the tree, where screens come before
  // the bars that stay over them (a store's buttons against the top bar's cash). Until the
  // player moves it, the focus follows the largest: during a change of screens the one
  // coming in takes it over what stays.
  const UiSystem& ui = *world_.findSystem<UiSystem>();
  Selectable* best = nullptr;
  float bestArea = -1.0f;
  for (Selectable* b : cands) {
    const Rect r = ui.laidOut(b->gameObject())->screenRect;
    const float area = r.width() * r.height();
    if (area > bestArea * 1.25f + 0.5f) {
      bestArea = area;
      best = b;
    }
  }
  if (best != focused_.get() && best) scrollIntoView(*best);
  focused_ = best;
  chosen_ = false;
  return best;
}

bool FocusNavigator::show() {
  visible_ = true;
  if (UiSystem* ui = world_.findSystem<UiSystem>()) ui->layout();
  return settle() != nullptr;
}

void FocusNavigator::hide() { visible_ = false; }

Selectable* FocusNavigator::focused() const { return visible_ ? focused_.get() : nullptr; }

namespace {
// A direction along a slider moves its value; true when it was one.
bool stepSlider(Slider& s, FocusDirection d) {
  const bool vertical = s.direction == SliderDirection::BottomToTop || s.direction == SliderDirection::TopToBottom;
  const bool horizontalKey = d == FocusDirection::Left || d == FocusDirection::Right;
  if (vertical == horizontalKey) return false;
  bool up = d == FocusDirection::Right || d == FocusDirection::Up;
  if (s.direction == SliderDirection::RightToLeft || s.direction == SliderDirection::TopToBottom) up = !up;
  float step = (s.maxValue() - s.minValue()) / 20.0f;
  if (s.wholeNumbers()) step = std::max(1.0f, std::round(step));
  s.setValue(s.value() + (up ? step : -step));
  return true;
}
}  // namespace

bool FocusNavigator::move(FocusDirection d) {
  if (!visible_) return show();
  UiSystem* ui = world_.findSystem<UiSystem>();
  if (!ui) return false;
  ui->layout();
  Selectable* current = settle();
  if (!current) return false;
  if (auto* slider = dynamic_cast<Slider*>(current); slider && stepSlider(*slider, d)) return true;
  std::vector<Selectable*> others;
  std::vector<Rect> rects;
  for (Selectable* b : candidates()) {
    if (b == current) continue;
    others.push_back(b);
    rects.push_back(ui->laidOut(b->gameObject())->screenRect);
  }
  const int next = nearestInDirection(ui->laidOut(current->gameObject())->screenRect, rects, d);
  if (next >= 0) {
    focus(others[static_cast<std::size_t>(next)]);
    scrollIntoView(*others[static_cast<std::size_t>(next)]);
  }
  return true;
}

bool FocusNavigator::press() {
  if (!visible_) {
    show();
    return false;
  }
  if (UiSystem* ui = world_.findSystem<UiSystem>()) ui->layout();
  // As a tap: a button clicks, a toggle flips, a text field takes the keyboard.
  Selectable* b = settle();
  return b && b->pointerClick({});
}

void FocusNavigator::scrollIntoView(Selectable& b) {
  if (ScrollRect* s = scrollAbove(b.gameObject())) s->scrollIntoView(b.gameObject());
}

void FocusNavigator::afterLayout(UiSystem& ui, std::vector<DrawItem>& draws) {
  if (!visible_) return;
  Selectable* b = settle();
  if (!b) return;
  const LaidOut* n = ui.laidOut(b->gameObject());
  if (!n) return;
  const float px = n->place.canvasScale;
  const float margin = ringMargin * px;
  DrawItem d;
  d.kind = DrawItem::Kind::Image;
  d.source = b->gameObject().id();
  d.canvas = n->canvas;
  d.rect = Rect{n->screenRect.min - Vec2(margin), n->screenRect.max + Vec2(margin)};
  if (n->clipped) {
    d.clipped = true;
    d.clip = Rect{n->screenClip.min - Vec2(margin), n->screenClip.max + Vec2(margin)};
  }
  // A slow pulse draws the eye without flickering.
  const float pulse = 0.5f + 0.5f * std::sin(static_cast<float>(world_.time().unscaledTime) * 5.0f);
  d.color = ringColor;
  d.color.a *= 0.8f + 0.2f * pulse;
  d.sprite = kRingSprite;
  d.imageType = ImageType::Sliced;
  if (const SpriteRegistry* reg = world_.findSystem<SpriteRegistry>())
    if (const SpriteInfo* info = reg->find(kRingSprite)) {
      d.spriteSize = info->size;
      d.border = info->border * px;
    }
  draws.push_back(d);
}

}  // namespace engine::ui
