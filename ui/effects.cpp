/*
 * Fades a window in or out, and for some effects drifts it vertically, by animating its
 * windowOpacity and pos properties. Both animations sit in one parallel group that is a child of
 * the window and deletes itself when it stops. The group of an opening carries an object name, by
 * which a later open, close or explicit finish finds it and jumps it to its end first. Where no
 * effect is to be played, the window is shown or the close callback run at once.
 */
#include "ui/detail/effects.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <utility>

namespace varnel::ui::detail {
namespace {

constexpr int kDrift = 10;
constexpr const char* kOpenAnimationName = "varnelOpenEffect";

enum class Phase { Opening, Closing };

// Vertical offset of the end of the move away from home, with y growing downwards: Rise opens from
// 10 px below (+10) and closes towards 10 px above (-10).
int DriftOf(WindowEffect effect, Phase phase) {
    const bool opening = phase == Phase::Opening;
    switch (effect) {
        case WindowEffect::Rise:
            return opening ? kDrift : -kDrift;
        case WindowEffect::Drop:
            return opening ? -kDrift : kDrift;
        default:
            return 0;
    }
}

// Whether the window system shows a window's opacity and lets the program move its window, as
// X11 does (the fade shows where a compositing manager runs). A Wayland compositor plays effects
// of its own and places the windows itself, and there, as on the offscreen platform, Qt warns
// at every change of the opacity: the effects are left out.
bool PlatformShowsEffects() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("windows") ||
           platform == QLatin1String("cocoa");
}

QParallelAnimationGroup* MakeEffect(QWidget* window, WindowEffect effect, int ms, Phase phase) {
    const bool opening = phase == Phase::Opening;
    auto* group = new QParallelAnimationGroup(window);
    auto* fade = new QPropertyAnimation(window, "windowOpacity", group);
    fade->setDuration(ms);
    fade->setStartValue(opening ? 0.0 : 1.0);
    fade->setEndValue(opening ? 1.0 : 0.0);
    fade->setEasingCurve(opening ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    group->addAnimation(fade);

    if (const int drift = DriftOf(effect, phase); drift != 0) {
        // Home is wherever the window is now, so a running open effect must be finished first, or
        // a position halfway through its drift would be taken for home.
        const QPoint home = window->pos();
        auto* move = new QPropertyAnimation(window, "pos", group);
        move->setDuration(ms);
        move->setStartValue(opening ? home + QPoint(0, drift) : home);
        move->setEndValue(opening ? home : home + QPoint(0, drift));
        move->setEasingCurve(opening ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
        group->addAnimation(move);
    }
    return group;
}

}  // namespace

void PlayOpenEffect(QWidget* window, WindowEffect effect, int ms) {
    FinishOpenEffect(window);
    if (!PlatformShowsEffects()) {
        window->show();
        return;
    }
    if (effect == WindowEffect::None || ms <= 0) {
        window->setWindowOpacity(1.0);
        window->show();
        return;
    }
    QParallelAnimationGroup* group = MakeEffect(window, effect, ms, Phase::Opening);
    group->setObjectName(kOpenAnimationName);
    // The group applies its start values only in start(), so without this the window could appear
    // opaque for a moment.
    window->setWindowOpacity(0.0);
    window->show();
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PlayCloseEffect(QWidget* window, WindowEffect effect, int ms, std::function<void()> done) {
    FinishOpenEffect(window);
    if (effect == WindowEffect::None || ms <= 0 || !window->isVisible() ||
        !PlatformShowsEffects()) {
        // Here the callback runs before this function returns; after an effect it runs from the
        // event loop.
        done();
        return;
    }
    QParallelAnimationGroup* group = MakeEffect(window, effect, ms, Phase::Closing);
    // With the window as context and parent of the group, done never runs if the window is
    // destroyed midway.
    QObject::connect(group, &QAbstractAnimation::finished, window,
                     [done = std::move(done)] { done(); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void FinishOpenEffect(QWidget* window) {
    auto* group =
        window->findChild<QParallelAnimationGroup*>(kOpenAnimationName, Qt::FindDirectChildrenOnly);
    if (group != nullptr) {
        // Jumping to the end applies the final opacity and position; stop() alone would leave the
        // window half faded and off its place.
        group->setCurrentTime(group->totalDuration());
        group->stop();
    }
}

}  // namespace varnel::ui::detail
