#pragma once
// Automatic placement of children: in a row, in a column, or in a grid of equal cells (store
// tiles); a layout element lets a child say what size it wants or stay out of the layout;
// a content size fitter sizes a rect to what its layout (or text, or picture) asks for, so
// a scroll view's content grows with its tiles.
//
// A group drives its children's RectTransforms at each layout: it pins them to its top-left
// and sets their positions (and sizes, where it controls them). Children are taken in
// sibling order; inactive children and children without a RectTransform are left out. Sizes
// follow the usual min / preferred / flexible scheme: a controlled child gets its preferred
// size, shrinks toward its minimum when room is short, and shares spare room by its
// flexible weight (force-expand gives every child a weight of at least 1).
#include <vector>

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

class UiSystem;

struct LayoutSizes {
  float min = 0.0f;
  float preferred = 0.0f;
  float flexible = 0.0f;
};

class LayoutGroup : public UiBehaviour {
 public:
  UiKind uiKind() const override { return UiKind::LayoutGroup; }

  Padding padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // What the group asks for along an axis (0 x, 1 y) given its current size.
  virtual LayoutSizes sizes(UiSystem& ui, int axis, Vec2 ownSize) const = 0;
  // Places the children inside the group's own rect of this size.
  virtual void arrange(UiSystem& ui, Vec2 size) const = 0;

  // The children the group places.
  std::vector<RectTransform*> layoutChildren() const;

 protected:
  float startOffset(int axis, float requiredWithoutPadding, Vec2 size) const;
  float paddingOn(int axis) const { return axis == 0 ? padding.horizontal() : padding.vertical(); }
  static void setChildAlongAxis(RectTransform& rt, int axis, float pos, float size);
  static void setChildAlongAxis(RectTransform& rt, int axis, float pos);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0.0f;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;

  LayoutSizes sizes(UiSystem& ui, int axis, Vec2 ownSize) const override;
  void arrange(UiSystem& ui, Vec2 size) const override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  LayoutSizes childSizes(UiSystem& ui, RectTransform& child, int axis, Vec2 parentSize) const;
  bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

// Cells filled left to right, then top to bottom.
class GridLayoutGroup : public LayoutGroup {
 public:
  Vec2 cellSize{100.0f, 100.0f};
  Vec2 spacing{0.0f};
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;

  LayoutSizes sizes(UiSystem& ui, int axis, Vec2 ownSize) const override;
  void arrange(UiSystem& ui, Vec2 size) const override;
};

// Negative values mean "no opinion".
class LayoutElement : public UiBehaviour {
 public:
  UiKind uiKind() const override { return UiKind::LayoutElement; }
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };

class ContentSizeFitter : public UiBehaviour {
 public:
  UiKind uiKind() const override { return UiKind::ContentSizeFitter; }
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
};

}  // namespace engine::ui

namespace engine {
template <>
struct EnumNames<ui::GridConstraint> {
  static constexpr std::pair<const char*, ui::GridConstraint> values[] = {
      {"Flexible", ui::GridConstraint::Flexible},
      {"FixedColumnCount", ui::GridConstraint::FixedColumnCount},
      {"FixedRowCount", ui::GridConstraint::FixedRowCount}};
};
template <>
struct EnumNames<ui::FitMode> {
  static constexpr std::pair<const char*, ui::FitMode> values[] = {{"Unconstrained", ui::FitMode::Unconstrained},
                                                                   {"MinSize", ui::FitMode::MinSize},
                                                                   {"PreferredSize", ui::FitMode::PreferredSize}};
};
}  // namespace engine
