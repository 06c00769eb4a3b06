#pragma once
// The base of every widget behaviour, and what touch routing asks of the widgets that react
// to touches. Each widget says what it is (uiKind) so the layout pass can sort an object's
// behaviours with one cast each instead of one cast per widget type.
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"

namespace engine::ui {

enum class UiKind {
  RectTransform,
  Canvas,
  CanvasGroup,
  RectMask,
  Image,
  Text,
  Button,
  Toggle,
  Slider,
  InputField,
  ScrollRect,
  LayoutGroup,
  LayoutElement,
  ContentSizeFitter,
};

class UiBehaviour : public Behaviour {
 public:
  virtual UiKind uiKind() const = 0;
};

// Positions are screen pixels, origin at the top-left, y down (what the platform reports).
struct PointerEvent {
  int pointerId = 0;
  Vec2 position{0.0f};
  Vec2 pressPosition{0.0f};
  Vec2 delta{0.0f};  // since the pointer's previous event
};

// Touch routing finds the nearest handler at or above the touched object: the press handler
// gets down/up/click, the drag handler gets the drag once the finger moves past the threshold.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool handlesPress() const { return false; }
  virtual bool handlesDrag() const { return false; }
  // Sliders follow the finger at once; scroll views wait for the threshold.
  virtual bool dragsWithoutThreshold() const { return false; }
  virtual void pointerDown(const PointerEvent&) {}
  virtual void pointerUp(const PointerEvent&) {}
  // True when the widget acted on the tap (a non-interactable button takes it and does nothing).
  virtual bool pointerClick(const PointerEvent&) { return false; }
  virtual void beginDrag(const PointerEvent&) {}
  virtual void drag(const PointerEvent&) {}
  virtual void endDrag(const PointerEvent&) {}
  // A mouse wheel turned over the widget: `notches` per axis, y > 0 away from the player.
  virtual bool handlesScroll() const { return false; }
  virtual void scroll(Vec2 /*notches*/) {}
};

}  // namespace engine::ui
