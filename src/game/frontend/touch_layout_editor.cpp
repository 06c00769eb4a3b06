/*
 * Lets the player move and resize the touch controls on a page that shows them as play does. awake
 * builds one widget per control; rebuild lays the stored settings over the shipped layout in
 * preview_ and puts the widgets where it says. A drag moves only the picture, and its release,
 * like a key nudge or a size button, goes through tryPlace, which stores a place only if it is
 * clear. Screen pixels and reference units are both in use: the screen height over the reference
 * height converts between them.
 */
#include "game/frontend/touch_layout_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>

#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/switch_colors.h"
#include "game/state/game_configuration.h"

namespace game {
namespace {

using TLS = TouchLayoutSettings;
using engine::Vec2;

constexpr engine::Color kSelectedColor{0.349f, 0.839f, 0.353f, 1.0f};
constexpr float kSizeStep = 0.1f;
// Phone shapes a stored place must work on besides the one being edited (reference pixels).
constexpr Vec2 kShapes[] = {{1280.0f, 720.0f}, {1680.0f, 720.0f}};
constexpr const char* kHint = "DRAG A CONTROL TO MOVE IT";
constexpr const char* kMoveHint = "ARROWS OR D-PAD MOVE IT";
// A MOVE step, reference units; a held direction repeats after kRepeatDelay every kRepeatEvery.
constexpr float kMoveStep = 20.0f;
constexpr float kRepeatDelay = 0.4f;
constexpr float kRepeatEvery = 0.08f;

// 0xRRGGBBAA.
constexpr engine::Color rgba(std::uint32_t v) {
  // Each byte is shifted down and divided by 255: 0x0b0f0cb0 ends in b0, 176, so its alpha is
  // about 0.69.
  return {static_cast<float>((v >> 24) & 0xff) / 255.0f, static_cast<float>((v >> 16) & 0xff) / 255.0f,
          static_cast<float>((v >> 8) & 0xff) / 255.0f, static_cast<float>(v & 0xff) / 255.0f};
}

// The HUD's own widgets at their places, drawn as the HUD draws them in play
// (templates/hud/session_panels.json: PauseButton, ShieldButton); the controls' opacity does
// not reach them there, so it does not here.
struct HudLook {
  const char* control;
  const char* sprite;
  engine::ui::ImageType type;
  engine::Color color;
  float aspect;  // height over width
  const char* ring;
  engine::Color ringColor;
  const char* icon;
  engine::Color iconColor;
  float iconScale;  // of the width
};
constexpr HudLook kHudLooks[] = {
    {"pause",
     "rounded",
     engine::ui::ImageType::Sliced,
     rgba(0x0b0f0cb0),
     52.0f / 56.0f,
     nullptr,
     {},
     "icon_pause",
     rgba(0xffffffff),
     30.0f / 56.0f},
    {"shield", "circle", engine::ui::ImageType::Simple, rgba(0x1a1a1a61), 1.0f, "ring", rgba(0x8cc8ff80), "shield",
     rgba(0x8cc8ffff), 48.0f / 84.0f},
};
// Null means an ordinary control, which is drawn as a circle with a ring and an icon or knob;
// callers branch on that.
const HudLook* hudLook(const std::string& control) {
  for (const HudLook& look : kHudLooks)
    if (control == look.control) return &look;
  return nullptr;
}

// The HUD's bars on the page, as dark as in play, so a player sees what a control is kept off.
constexpr engine::Color kKeepClearColor = rgba(0x0b0f0cb0);
std::string hudBarName(const std::string& object) {
  static const std::map<std::string, std::string> kNames = {{"HealthPanel", "HEALTH"},
                                                            {"ModePanel", "MISSION"},
                                                            {"TopPanel", "ZOMBIES LEFT"},
                                                            {"KillsPanel", "KILLS"},
                                                            {"AmmoPanel", "AMMO"}};
  const auto it = kNames.find(object);
  // A bar missing from the table is still drawn, only without a caption.
  return it != kNames.end() ? it->second : "";
}

// Capped at 1, since callers multiply by an opacity factor that may exceed 1.
engine::Color alpha(engine::Color c, float a) {
  c.a = std::min(1.0f, a);
  return c;
}

void setText(const engine::Handle<engine::ui::Text>& t, const std::string& s) {
  if (engine::ui::Text* text = t.get()) text->text = s;
}

// Rounded, so a product of 69.99999 reads as 70%.
std::string percent(float v) { return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%"; }

// The worst overlap of control `i` with any other on that screen (pixels; 0 when clear),
// and which way to push it out.
float overlapOf(const engine::TouchControls& t, std::size_t i, float gap, Vec2* push) {
  const auto& c = t.controls();
  float worst = 0.0f;
  Vec2 total(0.0f);
  for (std::size_t j = 0; j < c.size(); ++j) {
    if (j == i) continue;
    const Vec2 d = c[i].center - c[j].center;
    const float len = glm::length(d);
    // Radii of 60 and 40 with a gap of 4 need 104 between centres; at 90 apart the overlap is 14,
    // and the push is 14 along the line away from the other control.
    const float need = c[i].radius + c[j].radius + gap;
    if (len >= need) continue;
    worst = std::max(worst, need - len);
    // Two controls on the same spot give no direction to part in, and dividing by their distance
    // would fail, so the push goes up the screen (y grows downward).
    total += (len > 1e-3f ? d / len : Vec2(0.0f, -1.0f)) * (need - len);
  }
  // The HUD's bars, which play keeps every control clear of.
  for (const engine::TouchRect& box : t.keepClear()) {
    // The length of the way out of a bar counts as its overlap, on the same footing as that of a
    // control.
    const Vec2 out = engine::pushOutOf(box, c[i].center, c[i].radius + gap);
    worst = std::max(worst, glm::length(out));
    total += out;
  }
  // Pushes from opposite sides can cancel to nothing, so the caller judges by the returned depth
  // and not by the push.
  if (push) *push = total;
  return worst;
}

// A name that is not found gives the size of the list, so callers compare the result with it
// before indexing.
std::size_t indexOf(const engine::TouchControls& t, const std::string& name) {
  for (std::size_t i = 0; i < t.controls().size(); ++i)
    if (t.controls()[i].name == name) return i;
  return t.controls().size();
}

}  // namespace

ROTLINE_BEHAVIOUR(TouchLayoutEditor) {
  t.method("Open", &TouchLayoutEditor::Open);
  t.method("Close", &TouchLayoutEditor::Close);
  t.method("SizeDown", &TouchLayoutEditor::SizeDown);
  t.method("SizeUp", &TouchLayoutEditor::SizeUp);
  t.method("MirrorClicked", &TouchLayoutEditor::MirrorClicked);
  t.method("ResetClicked", &TouchLayoutEditor::ResetClicked);
  t.method("MoveClicked", &TouchLayoutEditor::MoveClicked);
}

ROTLINE_BEHAVIOUR(TouchLayoutHandle) {}

// A control without an entry shows its own name in capitals: "pause" becomes "PAUSE".
std::string TouchLayoutEditor::displayName(const std::string& control) {
  static const std::map<std::string, std::string> kNames = {{"stick", "MOVE STICK"},
                                                            {"fire", "FIRE"},
                                                            {"aim", "AIM"},
                                                            {"jump", "JUMP"},
                                                            {"crouch", "CROUCH"},
                                                            {"reload", "RELOAD"},
                                                            {"melee", "MELEE"},
                                                            {"throwGrenade", "GRENADE"},
                                                            {"switchWeapon", "SWITCH WEAPON"},
                                                            {"run", "RUN"},
                                                            {"grenadeCharge", "GRENADE CHARGE"}};
  if (auto it = kNames.find(control); it != kNames.end()) return it->second;
  std::string upper = control;
  // The cast matters: toupper is undefined for a negative char.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return upper;
}

void TouchLayoutEditor::awake() {
  // Kept as loaded: the player's places are laid over it again at each rebuild, and RESET hands it
  // to the settings.
  shipped_ = engine::TouchLayout::load();
  engine::GameObject& self = gameObject();
  area_ = self.findChild("Controls");
  auto text = [&](const char* path) -> engine::ui::Text* {
    engine::GameObject* o = self.findChild(path);
    return o ? o->getComponent<engine::ui::Text>() : nullptr;
  };
  // Hooks a member function to the button at a path; a button the scene lacks is passed over.
  auto button = [&](const char* path, void (TouchLayoutEditor::*handler)()) {
    engine::GameObject* o = self.findChild(path);
    if (engine::ui::Button* b = o ? o->getComponent<engine::ui::Button>() : nullptr)
      b->onClick.addListener([this, handler] { (this->*handler)(); });
  };
  selectedLabel_ = text("Toolbar/Selected/Value");
  sizeValue_ = text("Toolbar/Size/Value");
  opacityValue_ = text("Toolbar/Opacity/Value");
  mirrorLabel_ = text("Toolbar/Mirror/Button/Label");
  hint_ = text("Toolbar/Hint");
  if (engine::GameObject* o = self.findChild("Toolbar/Mirror/Button"))
    mirrorImage_ = o->getComponent<engine::ui::Image>();
  button("Toolbar/Size/Minus", &TouchLayoutEditor::SizeDown);
  button("Toolbar/Size/Plus", &TouchLayoutEditor::SizeUp);
  button("Toolbar/Mirror/Button", &TouchLayoutEditor::MirrorClicked);
  button("Toolbar/Reset", &TouchLayoutEditor::ResetClicked);
  button("Toolbar/Move", &TouchLayoutEditor::MoveClicked);
  if (engine::GameObject* o = self.findChild("Toolbar/Move")) moveImage_ = o->getComponent<engine::ui::Image>();
  button("Toolbar/Back", &TouchLayoutEditor::Close);
  if (engine::GameObject* o = self.findChild("Toolbar/Opacity/Slider"))
    if (engine::ui::Slider* s = o->getComponent<engine::ui::Slider>()) {
      opacity_ = s;
      // Limits before the listener, so that a value they shift is not stored as a new opacity.
      s->setMinValue(TLS::kMinOpacity);
      s->setMaxValue(TLS::kMaxOpacity);
      s->onValueChanged.addListener([this](float v) {
        if (refreshing_) return;
        TLS::setOpacity(v);
        rebuild();
      });
    }

  // One picture per control, made once: the set of controls is the shipped layout's. A soft
  // glow, drawn first, sits under the selected one.
  preview_.setLayout(shipped_);
  // Bars are made before the glow and the controls, so they lie beneath both. keepClear_ follows
  // the layout's order, because rebuild pairs it with preview_.keepClear() by index.
  if (engine::GameObject* area = area_.get())
    for (const engine::TouchKeepClear& k : shipped_.keepClear) {
      engine::GameObject* o = world().createObject("KeepClear" + k.name, area);
      auto* rt = o->addComponent<engine::ui::RectTransform>();
      // Anchored to the area's top left corner, so rebuild can use screen positions with y
      // negated.
      rt->setAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
      auto* image = o->addComponent<engine::ui::Image>();
      image->sprite = "rounded";
      image->type = engine::ui::ImageType::Sliced;
      image->color = kKeepClearColor;
      // Bars, captions and the glow take no touches, so a control lying over or under one can
      // still be grabbed.
      image->raycastTarget = false;
      // Named faintly, so a player sees why a control will not go there.
      engine::GameObject* label = world().createObject("Label", o);
      auto* lrt = label->addComponent<engine::ui::RectTransform>();
      // Stretched over the whole bar: the anchors span it and a zero sizeDelta adds nothing.
      lrt->setAnchors(Vec2(0.0f), Vec2(1.0f));
      lrt->sizeDelta = Vec2(0.0f);
      auto* text = label->addComponent<engine::ui::Text>();
      text->text = hudBarName(k.name);
      text->fontSize = 18.0f;
      text->bold = true;
      text->alignment = engine::ui::TextAnchor::MiddleCenter;
      text->color = {1.0f, 1.0f, 1.0f, 0.45f};
      text->raycastTarget = false;
      keepClear_.emplace_back(o);
    }
  if (engine::GameObject* area = area_.get()) {
    engine::GameObject* glow = world().createObject("Selection", area);
    auto* rt = glow->addComponent<engine::ui::RectTransform>();
    rt->setAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
    auto* image = glow->addComponent<engine::ui::Image>();
    image->sprite = "circle_soft";
    image->color = {kSelectedColor.r, kSelectedColor.g, kSelectedColor.b, 0.7f};
    image->raycastTarget = false;
    selection_ = glow;
  }
  // widgets_ gets one entry per control in preview_'s order, and rebuild and dragControl rely on
  // the shared index. Skipping a control here would shift every later widget onto the wrong one.
  if (engine::GameObject* area = area_.get())
    for (const engine::TouchControl& c : preview_.controls()) {
      engine::GameObject* o = world().createObject(c.name, area);
      o->addComponent<engine::ui::RectTransform>();
      auto* image = o->addComponent<engine::ui::Image>();
      const HudLook* look = hudLook(c.name);
      image->sprite = look ? look->sprite : "circle";
      if (look) image->type = look->type;
      auto* b = o->addComponent<engine::ui::Button>();
      // A copy for the listener, which outlives this loop and the control list that rebuild
      // replaces.
      const std::string name = c.name;
      b->onClick.addListener([this, name] { select(name); });
      auto* h = o->addComponent<TouchLayoutHandle>();
      // The handle on each widget passes its drags to this editor along with the control's name.
      h->editor = this;
      h->control = name;
      auto part = [&](const char* partName, const std::string& sprite, float scale) {
        engine::GameObject* p = world().createObject(partName, o);
        auto* rt = p->addComponent<engine::ui::RectTransform>();
        // Centred and sized as a share of the widget, so it follows a resize: a scale of 0.62
        // gives anchors at 0.19 and 0.81.
        rt->setAnchors(Vec2(0.5f - scale * 0.5f), Vec2(0.5f + scale * 0.5f));
        rt->sizeDelta = Vec2(0.0f);
        auto* img = p->addComponent<engine::ui::Image>();
        img->sprite = sprite;
        img->raycastTarget = false;
        img->preserveAspect = true;
      };
      if (look) {
        if (look->ring) part("Ring", look->ring, 1.0f);
        part("Icon", look->icon, look->iconScale);
      } else {
        // rebuild finds these children by name to tint them, so the names must agree with the ones
        // there. A stick has a knob and no icon, a button the reverse.
        part("Ring", "ring", 1.0f);
        if (c.kind == engine::TouchControl::Kind::Stick)
          part("Knob", "circle", 0.42f);
        else
          part("Icon", c.icon.empty() ? "circle" : c.icon, 0.62f);
      }
      widgets_.emplace_back(o);
    }
}

// Settings and screen size may have changed while the page was inactive, so it is laid out anew.
void TouchLayoutEditor::onEnable() {
  hint(kHint);
  rebuild();
}

// However the page is switched off, move mode ends with it; otherwise the focus navigator would
// stay captured.
void TouchLayoutEditor::onDisable() { setMoving(false); }

void TouchLayoutEditor::update() {
  // Widget places depend on the screen size, so a rotation or resize lays the page out again.
  if (screen() != builtFor_) rebuild();
  if (moving_) readMoveKeys();
}

void TouchLayoutEditor::MoveClicked() {
  GameConfiguration::PlayButtonSound();
  setMoving(!moving_);
}

void TouchLayoutEditor::setMoving(bool on) {
  // Without a change of mode nothing is touched, so leaving the page outside move mode does not
  // overwrite the hint or the focus capture.
  if (on == moving_) return;
  moving_ = on;
  // The Submit press that clicked MOVE can still count as new when readMoveKeys runs in the same
  // frame; this flag makes the first pass ignore it, or move mode would end as it began.
  moveFresh_ = on;
  std::fill(std::begin(heldFor_), std::end(heldFor_), 0.0f);
  // While captured, the directions are meant for the control and not for moving the focus between
  // buttons.
  if (auto* focus = world().findSystem<engine::ui::FocusNavigator>()) focus->setCaptured(on);
  if (engine::ui::Image* image = moveImage_.get()) image->color = on ? kSwitchOnColor : engine::Color{1, 1, 1, 0.15f};
  hint(on ? kMoveHint : kHint);
}

void TouchLayoutEditor::readMoveKeys() {
  const engine::Input& input = world().system<engine::Input>();
  if (!moveFresh_ && input.getNavDown(engine::UiNav::Submit)) {
    GameConfiguration::PlayButtonSound();
    setMoving(false);
    return;
  }
  moveFresh_ = false;
  constexpr engine::UiNav kDirs[] = {engine::UiNav::Up, engine::UiNav::Down, engine::UiNav::Left, engine::UiNav::Right};
  constexpr Vec2 kSteps[] = {{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
  // Unscaled time, so that repeats keep coming even with the game's clock stopped.
  const float dt = world().time().unscaledDeltaTime;
  // Directions add up: two at once move diagonally, and opposite ones cancel, leaving no nudge.
  Vec2 steps(0.0f);
  for (std::size_t d = 0; d < 4; ++d) {
    if (!input.getNav(kDirs[d])) {
      heldFor_[d] = 0.0f;
      continue;
    }
    bool step = input.getNavDown(kDirs[d]);
    if (step) {
      heldFor_[d] = 0.0f;
      nextRepeat_[d] = kRepeatDelay;
    } else {
      heldFor_[d] += dt;
      // A press steps at once, then a held direction steps at 0.4 s, 0.48 s, 0.56 s and so on.
      // Adding to the mark, and not restarting from the current time, keeps that rhythm when a
      // frame lands late; a frame gives at most one step per direction.
      if (heldFor_[d] >= nextRepeat_[d]) {
        step = true;
        nextRepeat_[d] += kRepeatEvery;
      }
    }
    if (step) steps += kSteps[d];
  }
  if (steps != Vec2(0.0f)) nudge(steps);
}

void TouchLayoutEditor::nudge(Vec2 steps) {
  const std::size_t i = indexOf(preview_, selected_);
  if (i >= preview_.controls().size()) return;
  const engine::TouchControl& c = preview_.controls()[i];
  const Vec2 s = screen();
  // With a reference height of 720, a screen 1080 high has a scale of 1.5, so one step of 20 units
  // is 30 pixels.
  const float scale = s.y / shipped_.reference.y;
  Vec2 center = c.center + steps * kMoveStep * scale;
  // Keeps the whole control on the screen. The inner max covers a control wider than the screen,
  // where the upper bound would fall below the lower one and clamp would be undefined.
  center.x = std::clamp(center.x, c.radius, std::max(c.radius, s.x - c.radius));
  center.y = std::clamp(center.y, c.radius, std::max(c.radius, s.y - c.radius));
  // Already against the edge: nothing to try, and the hint stays as it was.
  if (center == c.center) return;
  hint(tryPlace(selected_, placeFor(center, currentPlace(selected_).size)) ? kMoveHint : "NO ROOM THERE");
  rebuild();
}

void TouchLayoutEditor::Open() {
  GameConfiguration::PlayButtonSound();
  gameObject().setActive(true);
}

void TouchLayoutEditor::Close() {
  GameConfiguration::PlayButtonSound();
  gameObject().setActive(false);
}

Vec2 TouchLayoutEditor::screen() const { return world().system<engine::ui::UiSystem>().screenSize(); }

void TouchLayoutEditor::select(const std::string& control) {
  // A name the layout does not hold leaves the selection as it is.
  if (indexOf(preview_, control) >= preview_.controls().size()) return;
  selected_ = control;
  rebuild();
}

void TouchLayoutEditor::hint(const std::string& text) { setText(hint_, text); }

// Turns a centre in pixels into a stored place, measured in reference units from the nearer side.
// On a 2400 x 1080 screen with a reference height of 720 the scale is 1.5 and the width 1600
// units: (2100, 900) becomes (1400, 600), stored as 200 from the right. With mirror on, x turns
// into 200 first and the place is stored as 200 from the left.
TouchLayoutSettings::Place TouchLayoutEditor::placeFor(Vec2 center, float size) const {
  const Vec2 s = screen();
  const float scale = s.y / shipped_.reference.y;
  Vec2 p = center / scale;
  const float width = s.x / scale;
  if (TLS::mirror()) p.x = width - p.x;  // what is stored is the right-handed place
  TLS::Place out;
  out.size = size;
  out.anchor = p.x <= width * 0.5f ? engine::TouchAnchor::Left : engine::TouchAnchor::Right;
  out.position.x = std::clamp(out.anchor == engine::TouchAnchor::Left ? p.x : width - p.x, 0.0f, shipped_.reference.x);
  out.position.y = std::clamp(p.y, 0.0f, shipped_.reference.y);
  return out;
}

// The player's own place if one is stored, else the shipped one at the default size of Place. The
// result uses right-handed terms like placeFor's, so it can be changed and handed to tryPlace.
TouchLayoutSettings::Place TouchLayoutEditor::currentPlace(const std::string& control) const {
  if (auto p = TLS::place(control, shipped_.reference)) return *p;
  TLS::Place p;
  if (control == "stick" && shipped_.stick) {
    p.anchor = shipped_.stick->anchor;
    p.position = shipped_.stick->rest;
  }
  for (const auto& b : shipped_.buttons)
    if (b.name == control) {
      p.anchor = b.anchor;
      // Where it stands now: a left-handed place of its own is kept as its right-handed twin.
      p.position = TLS::mirror() && b.mirrorPosition ? *b.mirrorPosition : b.position;
    }
  return p;
}

// Lays out a candidate place along with the other settings without storing it, so tryPlace can
// fail and leave no trace.
engine::TouchLayout TouchLayoutEditor::layoutWith(const std::string& control, const TLS::Place& place) const {
  return TLS::apply(shipped_, control, &place);
}

// Looks for a clear spot at or near the wanted place and stores it. The stored place may differ
// from the one asked for, so callers rebuild afterwards; on false nothing has been stored.
bool TouchLayoutEditor::tryPlace(const std::string& control, TLS::Place place) {
  const Vec2 s = screen();
  const float scale = s.y / shipped_.reference.y;
  engine::TouchControls trial(engine::TouchLayout::none());
  bool clear = false;
  // A bar holds a control pushed into it where it is, so a nudge along a bar takes more steps.
  for (int attempt = 0; attempt < 32 && !clear; ++attempt) {
    // Each attempt goes through a full layout, so that the overlap is measured where the control
    // really ends up and not where it was asked to go.
    trial.setLayout(layoutWith(control, place));
    trial.setScreenSize(s.x, s.y);
    const std::size_t i = indexOf(trial, control);
    // The layout has no control of that name, so there is nothing to place.
    if (i >= trial.controls().size()) return false;
    // Where play puts it (on the screen, out from under the HUD's bars) is the place kept.
    place = placeFor(trial.controls()[i].center, place.size);
    // At a scale of 1.5 the wanted gap is 6 pixels, and falling short of it by up to 0.75 still
    // passes.
    Vec2 push(0.0f);
    // Within half a pixel of the gap is clear: against a bar the nudges only creep up on it.
    if (overlapOf(trial, i, 4.0f * scale, &push) <= 0.5f * scale) {
      clear = true;
      break;
    }
    // Pushed 5% further than the overlap, so the next attempt does not stop just short of clear.
    // Leaving one neighbour may run into another, hence the repeated attempts.
    place = placeFor(trial.controls()[i].center + push * 1.05f, place.size);
  }
  if (!clear) return false;
  // place was rewritten after the last layout, so the trial is laid out again before the other
  // shapes are checked.
  trial.setLayout(layoutWith(control, place));
  // The place is kept for every phone shape: it must be clear on those too.
  for (Vec2 shape : kShapes) {
    trial.setScreenSize(shape.x, shape.y);
    // No gap is asked for here: on the other shapes controls may touch but not overlap. There is
    // no nudging either, so one failing shape refuses the place.
    if (overlapOf(trial, indexOf(trial, control), 0.0f, nullptr) > 0.0f) return false;
  }
  TLS::setPlace(control, place);
  return true;
}

// Moves the picture alone; preview_ and the settings keep the old place. The offset is therefore
// added to the same resting centre on each event and does not build up: centre 300, pressed at
// 310, finger now at 350 gives 340.
void TouchLayoutEditor::dragControl(const std::string& control, Vec2 pressedAt, Vec2 now) {
  const std::size_t i = indexOf(preview_, control);
  if (i >= widgets_.size()) return;
  // Selecting first rebuilds the page, which gives the glow this control's size before it starts
  // to follow.
  if (selected_ != control) select(control);
  const engine::TouchControl& c = preview_.controls()[i];
  const Vec2 s = screen();
  Vec2 center = c.center + (now - pressedAt);
  center.x = std::clamp(center.x, c.radius, std::max(c.radius, s.x - c.radius));
  center.y = std::clamp(center.y, c.radius, std::max(c.radius, s.y - c.radius));
  if (engine::GameObject* o = widgets_[i].get())
    if (auto* rt = o->getComponent<engine::ui::RectTransform>()) {
      const float scale = s.y / shipped_.reference.y;
      // Pixels to canvas units, with y negated because the screen counts down from the top and the
      // canvas counts up.
      rt->anchoredPosition = {center.x / scale, -center.y / scale};
      if (control == selected_)
        if (engine::GameObject* glow = selection_.get())
          if (auto* grt = glow->getComponent<engine::ui::RectTransform>()) grt->anchoredPosition = rt->anchoredPosition;
    }
}

void TouchLayoutEditor::dropControl(const std::string& control, Vec2 pressedAt, Vec2 now) {
  const std::size_t i = indexOf(preview_, control);
  if (i >= preview_.controls().size()) return;
  selected_ = control;
  // Not clamped as in a drag: tryPlace works from where the layout puts the control and settles
  // the final spot.
  const Vec2 center = preview_.controls()[i].center + (now - pressedAt);
  if (tryPlace(control, placeFor(center, currentPlace(control).size)))
    hint(kHint);
  else
    hint("NO ROOM THERE: IT WENT BACK");
  // Needed after a refusal too: it takes the picture from under the finger back to the stored
  // place.
  rebuild();
}

void TouchLayoutEditor::SizeDown() {
  GameConfiguration::PlayButtonSound();
  TLS::Place p = currentPlace(selected_);
  // Rounding to one decimal keeps repeated steps from drifting: 1.1 less 0.1 gives 1.0 and not a
  // near miss, so the comparison below can be exact.
  const float size = std::max(TLS::kMinSize, std::round((p.size - kSizeStep) * 10.0f) / 10.0f);
  // Already at the smallest size: only the click is heard.
  if (size == p.size) return;
  p.size = size;
  hint(tryPlace(selected_, p) ? kHint : "NO ROOM FOR THAT SIZE");
  rebuild();
}

void TouchLayoutEditor::SizeUp() {
  GameConfiguration::PlayButtonSound();
  TLS::Place p = currentPlace(selected_);
  const float size = std::min(TLS::kMaxSize, std::round((p.size + kSizeStep) * 10.0f) / 10.0f);
  if (size == p.size) return;
  p.size = size;
  // A larger control may be moved aside to fit, since tryPlace looks for a clear spot; if it finds
  // none, the old size stays.
  hint(tryPlace(selected_, p) ? kHint : "NO ROOM FOR THAT SIZE");
  rebuild();
}

void TouchLayoutEditor::MirrorClicked() {
  GameConfiguration::PlayButtonSound();
  // Only the flag changes. Stored places stay right-handed, and the rebuild shows them on the
  // other side.
  TLS::setMirror(!TLS::mirror());
  rebuild();
}

void TouchLayoutEditor::ResetClicked() {
  GameConfiguration::PlayButtonSound();
  TLS::reset(shipped_);
  hint("BACK TO THE SHIPPED LAYOUT");
  rebuild();
}

void TouchLayoutEditor::rebuild() {
  const Vec2 s = screen();
  builtFor_ = s;
  // Built from the shipped layout and the stored settings each time, so whatever a drag showed but
  // did not store is gone.
  preview_.setLayout(TLS::apply(shipped_));
  preview_.setScreenSize(s.x, s.y);
  const float scale = s.y / shipped_.reference.y;
  // The look of the controls in play at this opacity (app/touch_overlay.cpp draws the same).
  const float k = preview_.layout().opacity / engine::TouchLayout::kDefaultOpacity;
  // Both bounds are checked, so a difference in length between the two lists cannot index past
  // either.
  for (std::size_t i = 0; i < widgets_.size() && i < preview_.controls().size(); ++i) {
    engine::GameObject* o = widgets_[i].get();
    if (!o) continue;
    const engine::TouchControl& c = preview_.controls()[i];
    const HudLook* look = hudLook(c.name);
    if (auto* rt = o->getComponent<engine::ui::RectTransform>()) {
      rt->setAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
      rt->pivot = Vec2(0.5f);
      // At a scale of 1.5 a centre at (600, 450) pixels lands at (400, -300) from the top left
      // corner.
      rt->anchoredPosition = {c.center.x / scale, -c.center.y / scale};
      // The radius sets the width and the aspect only the height: for "pause", a radius of 42
      // pixels at a scale of 1.5 gives 56 by 52.
      rt->sizeDelta = Vec2(2.0f * c.radius / scale) * Vec2(1.0f, look ? look->aspect : 1.0f);
    }
    // A child the widget lacks is skipped, so the calls below need not ask whether it has a ring,
    // a knob or an icon.
    auto tint = [&](const char* part, engine::Color color) {
      if (engine::GameObject* p = o->findChild(part))
        if (auto* image = p->getComponent<engine::ui::Image>()) image->color = color;
    };
    if (look) {
      if (auto* image = o->getComponent<engine::ui::Image>()) image->color = look->color;
      tint("Ring", look->ringColor);
      tint("Icon", look->iconColor);
    }
    if (c.name == selected_)
      if (engine::GameObject* glow = selection_.get())
        if (auto* grt = glow->getComponent<engine::ui::RectTransform>()) {
          grt->anchoredPosition = {c.center.x / scale, -c.center.y / scale};
          // 1.6 times the control's diameter, so the glow shows around a control that covers its
          // middle.
          grt->sizeDelta = Vec2(2.0f * c.radius * 1.6f / scale);
        }
    if (look) continue;
    const bool stick = c.kind == engine::TouchControl::Kind::Stick;
    const engine::Color base = stick              ? engine::Color{1, 1, 1, 1}
                               : c.name == "fire" ? engine::Color{0.85f, 0.2f, 0.15f, 1}
                                                  : engine::Color{0.1f, 0.1f, 0.1f, 1};
    // k is 1 at the default opacity; at half of it a button's 0.38 becomes 0.19.
    if (auto* image = o->getComponent<engine::ui::Image>()) image->color = alpha(base, (stick ? 0.09f : 0.38f) * k);
    tint("Ring", alpha({1, 1, 1, 1}, (stick ? 0.35f : 0.3f) * k));
    tint("Knob", alpha({1, 1, 1, 1}, 0.35f * k));
    tint("Icon", alpha({1, 1, 1, 1}, 0.75f * k));
  }
  for (std::size_t i = 0; i < keepClear_.size() && i < preview_.keepClear().size(); ++i)
    if (engine::GameObject* o = keepClear_[i].get())
      if (auto* rt = o->getComponent<engine::ui::RectTransform>()) {
        const engine::TouchRect& box = preview_.keepClear()[i];
        rt->pivot = Vec2(0.5f);
        // Half the sum of the corners is the middle: a box from (30, 15) to (330, 75) at a scale
        // of 1.5 is centred at (120, -30) and measures 200 by 40.
        rt->anchoredPosition = Vec2(box.min.x + box.max.x, -(box.min.y + box.max.y)) * 0.5f / scale;
        rt->sizeDelta = (box.max - box.min) / scale;
      }
  refreshToolbar();
}

void TouchLayoutEditor::refreshToolbar() {
  // The opacity listener stores and rebuilds, and rebuild ends here; the flag stops that loop
  // should setting the slider ever reach the listener.
  refreshing_ = true;
  setText(selectedLabel_, displayName(selected_));
  setText(sizeValue_, percent(currentPlace(selected_).size));
  const float o = TLS::opacity();
  if (engine::ui::Slider* s = opacity_.get()) s->setValueWithoutNotify(o);
  setText(opacityValue_, percent(o));
  const bool m = TLS::mirror();
  setText(mirrorLabel_, m ? "ON" : "OFF");
  if (engine::ui::Image* image = mirrorImage_.get()) image->color = m ? kSwitchOnColor : kSwitchOffColor;
  refreshing_ = false;
}

// Treated like any later move: the offset counts from the press, so the distance covered before
// the drag began is not lost.
void TouchLayoutHandle::beginDrag(const engine::ui::PointerEvent& e) {
  if (TouchLayoutEditor* ed = editor.get()) ed->dragControl(control, e.pressPosition, e.position);
}

void TouchLayoutHandle::drag(const engine::ui::PointerEvent& e) {
  if (TouchLayoutEditor* ed = editor.get()) ed->dragControl(control, e.pressPosition, e.position);
}

// Only the release tries to store a place; the moves before it changed the picture alone.
void TouchLayoutHandle::endDrag(const engine::ui::PointerEvent& e) {
  if (TouchLayoutEditor* ed = editor.get()) ed->dropControl(control, e.pressPosition, e.position);
}

}  // namespace game
