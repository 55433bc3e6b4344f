#pragma once

// Playing the window effects of ui/handles.h (WindowEffect). An opening effect always ends with the
// window fully opaque at its own position. Where the window system cannot show them (Wayland),
// there are none: a window opens whole and goes at once.

#include <functional>

#include "ui/handles.h"

class QWidget;

namespace varnel::ui::detail {

inline constexpr int kCloseEffectMs = 200;

// Shows the window with the effect; it is visible as soon as this returns.
void PlayOpenEffect(QWidget* window, WindowEffect effect, int ms);
// Plays the closing effect and then calls `done` (at once when there is nothing to play).
void PlayCloseEffect(QWidget* window, WindowEffect effect, int ms, std::function<void()> done);
// Ends a running opening effect at its final state.
void FinishOpenEffect(QWidget* window);

}  // namespace varnel::ui::detail
