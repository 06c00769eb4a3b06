#pragma once
// The widget layer in one include: canvases and rects, widgets, layout, touch routing,
// tweens, the draw list and the test driver.
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite_registry.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_system.h"
