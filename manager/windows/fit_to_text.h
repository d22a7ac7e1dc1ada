#pragma once

// The windows are designed in twips for one font; their texts come in the font and language of
// the machine. Here every control is at least its designed size and at most as much bigger as its
// text needs, and its window grows around it (the rule itself is core/grow_to_fit).

#include <QSize>

#include "core/main_window_layout.h"

class QWidget;

namespace wbu::manager {

// The room a control needs to show its text whole in its own font: a button or a label its size
// hint, a text box or drop-down list a line of its font, a wrapped label the height of its text
// at `width`, a tab strip its tabs side by side; a control's minimum size too. 0 along an axis
// where the design alone decides.
QSize textNeeds(const QWidget& control, int width);

// A control's designed size, grown to what its text needs, for the windows whose own rules place
// their controls in twips.
TwipSize fittedSize(const QWidget& control, TwipSize design);

// Fits the controls of `window`, which stand where the design puts them with their texts set:
// each one grows to what it needs, what lies after it moves on, and frames, pages and tab strips
// grow around what they hold. Returns the size the window needs: its present size or more.
QSize fitToText(QWidget& window);

}  // namespace wbu::manager
