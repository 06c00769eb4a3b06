/*
 * Opens, animates and closes the menu popup. At creation it finds its parts by their place and
 * name in the hierarchy and leaves itself closed. Each Show clears the old button actions, fills
 * in the new content and then takes input through open. While isScaling is set, update carries the
 * scale toward targetScale, and once a shrink reaches zero it clears the actions again. Input is
 * cut as soon as Dismiss is called, before the shrink has finished.
 */
#include "game/frontend/ui_popup.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/modal.h"
#include "engine/ui/ui_system.h"

namespace game {

namespace {
constexpr const char* kTag = "ui";
// Damped motion only creeps up on its target, so anything this near is snapped to it: at 0.992 on
// the way to 1 the gap is 0.008 and the growth ends.
constexpr float kScaleDone = 0.01f;

// Accepts null so that the result of findChild can be passed straight in.
template <class T>
T* partOf(engine::GameObject* o) {
  return o ? o->getComponent<T>() : nullptr;
}
// A button's label is the text on its first child.
engine::ui::Text* labelOf(engine::GameObject* button) {
  if (!button || button->children().empty()) return nullptr;
  return button->children().front()->getComponent<engine::ui::Text>();
}
void setText(const engine::Handle<engine::ui::Text>& label, const std::string& text) {
  if (label) label->text = text;
}
// Switches the button's whole object, so its label goes with it.
void show(const engine::Handle<engine::ui::Button>& button, bool on) {
  if (button) button->gameObject().setActive(on);
}
}  // namespace

ROTLINE_BEHAVIOUR(UIPopup) {
  t.field("visibility", &UIPopup::visibility);
  t.field("timeToScale", &UIPopup::timeToScale).range(0.01, 5);
  t.method("Dismiss", &UIPopup::Dismiss);
  t.method("OnEscape", &UIPopup::OnEscape);
}

void UIPopup::awake() {
  engine::GameObject& self = gameObject();
  canvasGroup = self.getComponent<engine::ui::CanvasGroup>();
  // Added when the scene has none, which is why the closing lines of awake use it without a test.
  if (!canvasGroup) canvasGroup = self.addComponent<engine::ui::CanvasGroup>();
  uiCom = self.getComponent<UIElementAnimationController>();
  audioSource = self.getComponent<engine::AudioSource>();

  // The title sits two levels down, while the description and buttons are looked up from the popup
  // itself. Renaming or reordering these objects in the scene breaks the lookup, with a warning.
  engine::GameObject* header = nullptr;
  if (!self.children().empty() && !self.children().front()->children().empty())
    header = self.children().front()->children().front();
  title = partOf<engine::ui::Text>(header ? header->findChild("Title") : nullptr);
  description = partOf<engine::ui::Text>(self.findChild("Description"));
  buttons = self.findChild("Buttons");
  engine::GameObject* b1 = self.findChild("Buttons/Button1");
  engine::GameObject* b2 = self.findChild("Buttons/Button2");
  engine::GameObject* b3 = self.findChild("Buttons/Button3");
  button1 = partOf<engine::ui::Button>(b1);
  button2 = partOf<engine::ui::Button>(b2);
  button3 = partOf<engine::ui::Button>(b3);
  button1Text = labelOf(b1);
  button2Text = labelOf(b2);
  button3Text = labelOf(b3);
  for (auto [part, name] : {std::pair{bool(title), "a Title text under its first child's first child"},
                            {bool(description), "a Description text"},
                            {bool(button1) && bool(button2) && bool(button3), "Buttons/Button1..3 buttons"}})
    if (!part) engine::log::warn(kTag, "popup \"" + self.path() + "\" has no " + name + "; that part stays blank");

  // Escape reaches the popup through a key button of its own, which answers only while open.
  if (auto* escape = partOf<engine::ui::Button>(self.findChild("Escape"))) {
    // This listener is added once and outlives every popup, because ResetPopup clears only the
    // three numbered buttons.
    engine::Handle<UIPopup> handle(this);
    escape->onClick.addListener([handle] {
      if (UIPopup* p = handle.get()) p->OnEscape();
    });
  }

  // Closed until someone opens it.
  setScale(0.0f);
  // The closed state is written directly; Dismiss would start a shrink instead.
  canvasGroup->alpha = 0.0f;
  canvasGroup->blocksRaycasts = false;
  canvasGroup->interactable = false;
  setModal(false);
  if (uiCom) uiCom->setEnabled(false);
}

void UIPopup::update() {
  if (!isScaling) return;
  // Starts from the object's real scale, so a change of target halfway continues from the size on
  // screen.
  float s =
      engine::smoothDamp(gameObject().localScale().x, targetScale, currentVelocity, timeToScale, time().deltaTime);
  // A non-finite scale would be read back as the start of the next step and never recover, so it
  // jumps to the target.
  if (!std::isfinite(s)) s = targetScale;
  currentScale = s;
  setScale(s);
  if (canvasGroup) canvasGroup->alpha = s;
  if (std::abs(s - targetScale) > kScaleDone) return;
  setScale(targetScale);
  currentScale = targetScale;
  if (canvasGroup) canvasGroup->alpha = targetScale;
  isScaling = false;
  // The exact comparison works because the methods here set targetScale to 0.0f or 1.0f and
  // nothing between. Actions are dropped only after a shrink, not after growing in.
  if (targetScale == 0.0f) ResetPopup();
}

// Also runs first in each Show. Without it a reopened popup would fire the previous caller's
// action along with the new one, and a loading popup would leave the button group hidden for the
// next.
void UIPopup::ResetPopup() {
  if (buttons) buttons->setActive(true);
  for (const auto* b : {&button1, &button2, &button3}) {
    show(*b, true);
    if (*b) (*b)->onClick.removeAllListeners();
  }
}

void UIPopup::fill(UIPopupType type, const std::string& titleText, const std::string& descriptionText,
                   const buttonparams& params) {
  const engine::Handle<engine::ui::Button>* slots[] = {&button1, &button2, &button3};
  const engine::Handle<engine::ui::Text>* labels[] = {&button1Text, &button2Text, &button3Text};
  int count = 0;
  switch (type) {
    case UIPopupType::OneButtonPopup:
      count = 1;
      break;
    case UIPopupType::TwoButtonPopup:
      count = 2;
      break;
    case UIPopupType::ThreeButtonPopup:
      count = 3;
      break;
    case UIPopupType::LoadingPopup:
      setText(title, titleText);
      setText(description, descriptionText);
      if (buttons) buttons->setActive(false);
      return;
    // An unlisted type changes nothing: the old texts stay, with all the buttons as ResetPopup
    // left them.
    default:
      return;
  }
  setText(title, titleText);
  setText(description, descriptionText);
  if (static_cast<int>(params.size()) < count)
    engine::log::warn(kTag, "popup \"" + titleText + "\" wants " + std::to_string(count) + " buttons and was given " +
                                std::to_string(params.size()) + "; the rest stay hidden");
  for (int i = 0; i < 3; ++i) {
    // Both limits must hold. A two-button popup given one pair shows button 1 and hides 2 and 3; a
    // one-button popup given three pairs uses only the first.
    const bool used = i < count && i < static_cast<int>(params.size());
    show(*slots[i], used);
    if (!used) continue;
    setText(*labels[i], params[static_cast<std::size_t>(i)].first);
    // An empty action is not added, since calling an empty std::function throws. The button is
    // then shown but has no action from this call.
    if (*slots[i] && params[static_cast<std::size_t>(i)].second)
      (*slots[i])->onClick.addListener(params[static_cast<std::size_t>(i)].second);
  }
}

void UIPopup::Show(UIPopupType type, const std::string& titleText, const std::string& descriptionText,
                   const buttonparams& params) {
  // Has to come before fill, or it would remove the listeners fill has just added.
  ResetPopup();
  fill(type, titleText, descriptionText, params);
  isScaling = true;
  targetScale = 1.0f;
  open();
}

void UIPopup::Show(PopupInEffects effect, UIPopupType type, const std::string& titleText,
                   const std::string& descriptionText, const buttonparams& params) {
  ResetPopup();
  if (uiCom) {
    // This size stands in when no canvas is found. The slide starts one full canvas away, so at
    // 1280 wide Left begins at x = -1280.
    engine::Vec2 size(1280.0f, 720.0f);
    if (auto* ui = world().findSystem<engine::ui::UiSystem>())
      if (engine::ui::Canvas* canvas = ui->firstCanvas()) size = canvas->size();
    switch (effect) {
      case PopupInEffects::Left:
        uiCom->SetStartPos({-size.x, 0.0f, 0.0f});
        break;
      case PopupInEffects::Right:
        uiCom->SetStartPos({size.x, 0.0f, 0.0f});
        break;
      case PopupInEffects::Top:
        uiCom->SetStartPos({0.0f, size.y, 0.0f});
        break;
      case PopupInEffects::Bottom:
        uiCom->SetStartPos({0.0f, -size.y, 0.0f});
        break;
    }
  }
  fill(type, titleText, descriptionText, params);
  // The slide starts only from off: a popup already sliding keeps its course.
  if (uiCom && !uiCom->enabled()) uiCom->setEnabled(true);
  // At full size at once; a shrink still running from a dismissal would otherwise carry on
  // and take the new popup (and, at its end, the new buttons' actions) away.
  isScaling = false;
  targetScale = 1.0f;
  currentScale = 1.0f;
  setScale(1.0f);
  open();
}

// Shared by both entrances. Input is on from the start, so buttons can be pressed while the popup
// is still growing or sliding.
void UIPopup::open() {
  if (audioSource) audioSource->play();
  if (canvasGroup) {
    canvasGroup->alpha = 1.0f;
    canvasGroup->blocksRaycasts = true;
    canvasGroup->interactable = true;
  }
  setModal(true);
}

void UIPopup::Dismiss() {
  // Show begins a slide only when this component is off, so it is switched off here to let the
  // next one run.
  if (uiCom) uiCom->setEnabled(false);
  isScaling = true;
  targetScale = 0.0f;
  if (canvasGroup) {
    // Input ends before the shrink does: the actions remain attached until update reaches zero,
    // and a second tap must not fire them.
    canvasGroup->blocksRaycasts = false;
    canvasGroup->interactable = false;
    canvasGroup->alpha = 0.0f;
  }
  setModal(false);
}

// Input and the modal panel are left alone, so a closed popup scaled up this way still reports
// isOpen as false.
void UIPopup::setIsVisible(bool value) {
  visibility = value;
  targetScale = value ? 1.0f : 0.0f;
  isScaling = true;
}

bool UIPopup::isOpen() const { return canvasGroup && canvasGroup->blocksRaycasts; }

void UIPopup::OnEscape() {
  // A loading popup has its button group off, so Escape does nothing and the popup stays.
  if (!isOpen() || !buttons || !buttons->activeInHierarchy()) return;
  // Searched from the last button back: with two buttons shown, button 3 is off and button 2 gets
  // the click, running the same action as a tap.
  for (const auto* b : {&button3, &button2, &button1})
    if (*b && (*b)->gameObject().activeSelf()) {
      (*b)->pointerClick({});
      return;
    }
}

void UIPopup::setScale(float s) { gameObject().setLocalScale({s, s, s}); }

void UIPopup::setModal(bool on) {
  // The Modal component is optional; without one the popup still opens and closes.
  if (auto* modal = gameObject().getComponent<engine::ui::Modal>()) modal->setEnabled(on);
}

}  // namespace game
