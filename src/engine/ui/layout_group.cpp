/*
 * Works out how much room rows, columns and grids ask for, and places their children. For each
 * axis sizes combines the children's wishes, and arrange turns a given size into positions; both
 * start from layoutChildren, so they agree on which children count and in what order. Rows and
 * columns share one algorithm, in which vertical_ picks the axis the children run along. Placement
 * ends in setChildAlongAxis, which overwrites the child's anchors and position.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

std::vector<RectTransform*> LayoutGroup::layoutChildren() const {
  std::vector<RectTransform*> out;
  for (GameObject* c : gameObject().children()) {
    if (!c->activeInHierarchy() || !c->alive()) continue;
    auto* rt = c->getComponent<RectTransform>();
    if (!rt) continue;
    auto* le = c->getComponent<LayoutElement>();
    // A disabled LayoutElement does not count, so its child stays in the layout.
    if (le && le->enabled() && le->ignoreLayout) continue;
    out.push_back(rt);
  }
  return out;
}

// Shares the room left over by the alignment fraction. With size 200, content 100, padding 10 left
// and 20 right and a fraction of 0.5, the surplus is 70 and the start is 10 + 35 = 45. When the
// content is too big the surplus is negative, and a fraction above 0 moves the start back past the
// padding.
float LayoutGroup::startOffset(int axis, float requiredWithoutPadding, Vec2 size) const {
  const float required = requiredWithoutPadding + paddingOn(axis);
  const float surplus = size[axis] - required;
  return (axis == 0 ? padding.left : padding.top) + surplus * alignmentFraction(childAlignment)[axis];
}

// Pins the child to the group's left (x) or top (y) edge, `pos` in from it.
void LayoutGroup::setChildAlongAxis(RectTransform& rt, int axis, float pos, float size) {
  // Must be set first, because the other overload reads the size back from sizeDelta.
  rt.sizeDelta[axis] = size;
  setChildAlongAxis(rt, axis, pos);
}

// pos runs right from the left edge or down from the top edge, while anchoredPosition locates the
// pivot with y up. For pos 10, size 40 and pivot 0.5, x becomes 30 and y becomes -30.
void LayoutGroup::setChildAlongAxis(RectTransform& rt, int axis, float pos) {
  const float size = rt.sizeDelta[axis];
  if (axis == 0) {
    rt.anchorMin.x = rt.anchorMax.x = 0.0f;
    rt.anchoredPosition.x = pos + size * rt.pivot.x;
  } else {
    rt.anchorMin.y = rt.anchorMax.y = 1.0f;
    rt.anchoredPosition.y = -pos - size * (1.0f - rt.pivot.y);
  }
}

// ---- row / column ----

LayoutSizes HorizontalOrVerticalLayoutGroup::childSizes(UiSystem& ui, RectTransform& child, int axis,
                                                        Vec2 parentSize) const {
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  LayoutSizes s;
  if (!control) {
    s.min = s.preferred = child.sizeDelta[axis];
  } else {
    // The child's present size by its anchors; once the group has placed it the anchors meet and
    // this is just sizeDelta.
    const Vec2 current = parentSize * (child.anchorMax - child.anchorMin) + child.sizeDelta;
    s = ui.layoutSizes(child.gameObject(), axis, current);
  }
  if (expand) s.flexible = std::max(s.flexible, 1.0f);
  return s;
}

LayoutSizes HorizontalOrVerticalLayoutGroup::sizes(UiSystem& ui, int axis, Vec2 ownSize) const {
  const bool along = axis == (vertical_ ? 1 : 0);
  const float pad = paddingOn(axis);
  // The padding is counted once here. Along the axis sizes are then summed; across it the largest
  // child decides, which is why pad is added to each candidate there.
  LayoutSizes total{pad, pad, 0.0f};
  const auto children = layoutChildren();
  for (RectTransform* c : children) {
    const LayoutSizes s = childSizes(ui, *c, axis, ownSize);
    if (along) {
      total.min += s.min + spacing;
      total.preferred += s.preferred + spacing;
      total.flexible += s.flexible;
    } else {
      total.min = std::max(total.min, s.min + pad);
      total.preferred = std::max(total.preferred, s.preferred + pad);
      total.flexible = std::max(total.flexible, s.flexible);
    }
  }
  if (along && !children.empty()) {
    // Each child added one spacing, but gaps lie only between children. Three children of 20 with
    // spacing 5 and padding 10 ask for 10 + 75 - 5 = 80.
    total.min -= spacing;
    total.preferred -= spacing;
  }
  total.preferred = std::max(total.preferred, total.min);
  return total;
}

void HorizontalOrVerticalLayoutGroup::arrange(UiSystem& ui, Vec2 size) const {
  const auto children = layoutChildren();
  for (int axis = 0; axis < 2; ++axis) {
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const float alignment = alignmentFraction(childAlignment)[axis];
    const float extent = size[axis];
    if (axis != (vertical_ ? 1 : 0)) {
      const float inner = extent - paddingOn(axis);
      for (RectTransform* c : children) {
        const LayoutSizes s = childSizes(ui, *c, axis, size);
        // With inner 100, min 20 and preferred 60 a child gets 60, or 100 if it is flexible; with
        // inner 10 it keeps its 20 and overflows. The inner max keeps the upper bound from falling
        // below the lower one, which std::clamp requires.
        const float required = std::clamp(inner, s.min, std::max(s.min, s.flexible > 0 ? extent : s.preferred));
        const float start = startOffset(axis, required, size);
        if (control)
          setChildAlongAxis(*c, axis, start, required);
        else
          setChildAlongAxis(*c, axis, start + (required - c->sizeDelta[axis]) * alignment);
      }
      continue;
    }
    float pos = axis == 0 ? padding.left : padding.top;
    const LayoutSizes total = sizes(ui, axis, size);
    float flexibleMultiplier = 0.0f;
    const float surplus = extent - total.preferred;
    if (surplus > 0.0f) {
      // With no flexible child the whole block is aligned; startOffset adds the padding itself, so
      // it is taken off here. Otherwise the surplus is split by weight: 60 over weights 1 and 2
      // gives 20 and 40.
      if (total.flexible == 0.0f)
        pos = startOffset(axis, total.preferred - paddingOn(axis), size);
      else
        flexibleMultiplier = surplus / total.flexible;
    }
    float minMaxLerp = 0.0f;
    // With a total min of 100, preferred of 200 and extent of 150 this is 0.5, so each child sits
    // halfway between its own two sizes. The test avoids dividing by zero. Below the total min it
    // stays 0 and the children run past the far edge.
    if (total.min != total.preferred) minMaxLerp = clamp01((extent - total.min) / (total.preferred - total.min));
    for (RectTransform* c : children) {
      const LayoutSizes s = childSizes(ui, *c, axis, size);
      const float childSize = lerp(s.min, s.preferred, minMaxLerp) + s.flexible * flexibleMultiplier;
      if (control)
        setChildAlongAxis(*c, axis, pos, childSize);
      else
        setChildAlongAxis(*c, axis, pos + (childSize - c->sizeDelta[axis]) * alignment);
      // Advances by the slot, not the child's own size, so an uncontrolled child does not shift
      // its followers.
      pos += childSize + spacing;
    }
  }
}

// ---- grid ----

namespace {
int ceilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }
int fitCount(float extent, float pad, float cell, float gap) {
  const float step = cell + gap;
  if (!(step > 0.0f)) return INT_MAX;
  // The last cell needs no gap after it, hence the added gap: extent 340, padding 20, cell 100 and
  // gap 10 give 330 / 110 = 3. The 0.001 keeps rounding error from losing a cell that just fits.
  const float n = std::floor((extent - pad + gap + 0.001f) / step);
  return n >= static_cast<float>(INT_MAX) ? INT_MAX : std::max(1, static_cast<int>(n));
}
}  // namespace

LayoutSizes GridLayoutGroup::sizes(UiSystem&, int axis, Vec2 ownSize) const {
  const int n = static_cast<int>(layoutChildren().size());
  const int count = std::max(1, constraintCount);
  int minCells = 0, prefCells = 0;
  if (axis == 0) {
    if (constraint == GridConstraint::FixedColumnCount)
      minCells = prefCells = count;
    else if (constraint == GridConstraint::FixedRowCount)
      minCells = prefCells = ceilDiv(n, count);
    else {
      minCells = 1;
      // Asks for a roughly square grid: 10 children prefer 4 columns but accept one.
      prefCells = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
  } else {
    // In the flexible case the row count follows from the columns that fit ownSize.x, so the width
    // has to be settled before the height is asked for.
    if (constraint == GridConstraint::FixedColumnCount)
      minCells = ceilDiv(n, count);
    else if (constraint == GridConstraint::FixedRowCount)
      minCells = count;
    else
      minCells = ceilDiv(n, fitCount(ownSize.x, padding.horizontal(), cellSize.x, spacing.x));
    prefCells = minCells;
  }
  if (n == 0) minCells = prefCells = 0;
  auto extent = [&](int cells) {
    // Drops the gap after the last cell; the max keeps zero cells from giving a negative extent,
    // leaving the padding alone.
    return paddingOn(axis) + std::max(0.0f, (cellSize[axis] + spacing[axis]) * cells - spacing[axis]);
  };
  return LayoutSizes{extent(minCells), extent(prefCells), 0.0f};
}

void GridLayoutGroup::arrange(UiSystem&, Vec2 size) const {
  const auto children = layoutChildren();
  const int n = static_cast<int>(children.size());
  if (n == 0) return;
  const int count = std::max(1, constraintCount);
  int cellsX = 1, cellsY = 1;
  if (constraint == GridConstraint::FixedColumnCount) {
    cellsX = count;
    cellsY = ceilDiv(n, cellsX);
  } else if (constraint == GridConstraint::FixedRowCount) {
    cellsY = count;
    cellsX = ceilDiv(n, cellsY);
  } else {
    cellsX = fitCount(size.x, padding.horizontal(), cellSize.x, spacing.x);
    cellsY = fitCount(size.y, padding.vertical(), cellSize.y, spacing.y);
  }
  // Capped at n so that a few children are aligned as a block of their own width: 3 children with
  // room for 5 columns make a block 3 wide. The early return for n of 0 keeps the bounds valid.
  const int perRow = std::clamp(cellsX, 1, n);
  // Only sizes the block to align; the loop below still places children beyond these rows further
  // down.
  const int rows = std::clamp(cellsY, 1, ceilDiv(n, perRow));
  const Vec2 required(perRow * cellSize.x + (perRow - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y);
  const Vec2 start(startOffset(0, required.x, size), startOffset(1, required.y, size));
  for (int i = 0; i < n; ++i) {
    // Cells fill row by row even with a fixed row count: 7 children in 2 rows give 4 per row, and
    // child 5 lands at column 1, row 1.
    const int x = i % perRow, y = i / perRow;
    setChildAlongAxis(*children[i], 0, start.x + (cellSize.x + spacing.x) * x, cellSize.x);
    setChildAlongAxis(*children[i], 1, start.y + (cellSize.y + spacing.y) * y, cellSize.y);
  }
}

// ---- registration ----

namespace {
template <class T>
void describeRowOrColumn(TypeBuilder<T>& t) {
  t.field("padding", &T::padding);
  t.field("childAlignment", &T::childAlignment);
  t.field("spacing", &T::spacing);
  t.field("childControlWidth", &T::childControlWidth);
  t.field("childControlHeight", &T::childControlHeight);
  t.field("childForceExpandWidth", &T::childForceExpandWidth);
  t.field("childForceExpandHeight", &T::childForceExpandHeight);
}
}  // namespace

ROTLINE_BEHAVIOUR(HorizontalLayoutGroup) { describeRowOrColumn(t); }
ROTLINE_BEHAVIOUR(VerticalLayoutGroup) { describeRowOrColumn(t); }

ROTLINE_BEHAVIOUR(GridLayoutGroup) {
  t.field("padding", &GridLayoutGroup::padding);
  t.field("childAlignment", &GridLayoutGroup::childAlignment);
  t.field("cellSize", &GridLayoutGroup::cellSize);
  t.field("spacing", &GridLayoutGroup::spacing);
  t.field("constraint", &GridLayoutGroup::constraint);
  t.field("constraintCount", &GridLayoutGroup::constraintCount).range(1, 1000);
}

ROTLINE_BEHAVIOUR(LayoutElement) {
  t.field("ignoreLayout", &LayoutElement::ignoreLayout);
  t.field("minWidth", &LayoutElement::minWidth);
  t.field("minHeight", &LayoutElement::minHeight);
  t.field("preferredWidth", &LayoutElement::preferredWidth);
  t.field("preferredHeight", &LayoutElement::preferredHeight);
  t.field("flexibleWidth", &LayoutElement::flexibleWidth);
  t.field("flexibleHeight", &LayoutElement::flexibleHeight);
}

ROTLINE_BEHAVIOUR(ContentSizeFitter) {
  t.field("horizontalFit", &ContentSizeFitter::horizontalFit);
  t.field("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace engine::ui
