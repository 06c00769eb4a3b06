#pragma once
// The root of a widget tree, and the groups that fade, lock or let touches through a subtree.
//
// A canvas is laid out in reference units: the game is authored against 1280x720 and the
// canvas is scaled to the screen by its height ("match height"), so every phone shows the
// same 720 units from top to bottom and a wider screen (21:9) simply has more units across,
// which widgets anchored to the sides use to spread out. matchWidthOrHeight blends toward
// matching the width (0) for canvases that want that.
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

class Canvas : public UiBehaviour {
 public:
  UiKind uiKind() const override { return UiKind::Canvas; }

  Vec2 referenceResolution{1280.0f, 720.0f};
  float matchWidthOrHeight = 1.0f;  // 0 matches the width, 1 the height
  int sortingOrder = 0;             // higher draws on top and takes touches first

  // Screen pixels per canvas unit at the current screen size.
  float scaleFactor() const;
  // The canvas in canvas units (the screen divided by the scale factor).
  Vec2 size() const;
  // Drawing order among canvases of equal sortingOrder: the order they were enabled in.
  std::uint64_t sequence() const { return sequence_; }

  void onEnable() override;
  void onDisable() override;

 private:
  std::uint64_t sequence_ = 0;
};

// Screen pixels per canvas unit for a screen, a reference size and a match blend (the blend
// is taken in log space, so halfway between two ratios is their geometric mean).
float canvasScaleFactor(Vec2 screen, Vec2 reference, float matchWidthOrHeight);

// Inherited by everything below it: alpha multiplies, and a false interactable or
// blocksRaycasts switches buttons off or lets touches pass through the whole subtree.
class CanvasGroup : public UiBehaviour {
 public:
  UiKind uiKind() const override { return UiKind::CanvasGroup; }

  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;  // start afresh here instead of inheriting
};

// Clips what is drawn and touched below it to its own rect.
class RectMask : public UiBehaviour {
 public:
  UiKind uiKind() const override { return UiKind::RectMask; }
};

}  // namespace engine::ui
