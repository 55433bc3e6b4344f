#pragma once

// Window effects. Effect numbers:
//   0      none: the window appears or goes at once
//   1      fade
//   2      fade while drifting 10 px upwards (closing) / rising 10 px into place (opening)
//   7      fade while dropping 10 px into place (opening) / sinking 10 px (closing)
//   other  fade
// An opening effect always ends with the window fully opaque at its own position.

#include <functional>

class QWidget;

namespace varnel::ui::detail {

inline constexpr int kCloseEffectMs = 200;

// Shows the window with the effect; it is visible as soon as this returns.
void PlayOpenEffect(QWidget* window, int effect, int ms);
// Plays the closing effect and then calls `done` (at once when there is nothing to play).
void PlayCloseEffect(QWidget* window, int effect, int ms, std::function<void()> done);
// Ends a running opening effect at its final state.
void FinishOpenEffect(QWidget* window);

}  // namespace varnel::ui::detail
