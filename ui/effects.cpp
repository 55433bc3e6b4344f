#include "ui/detail/effects.h"

#include <QEasingCurve>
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
    if (effect == WindowEffect::None || ms <= 0) {
        window->setWindowOpacity(1.0);
        window->show();
        return;
    }
    QParallelAnimationGroup* group = MakeEffect(window, effect, ms, Phase::Opening);
    group->setObjectName(kOpenAnimationName);
    window->setWindowOpacity(0.0);
    window->show();
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PlayCloseEffect(QWidget* window, WindowEffect effect, int ms, std::function<void()> done) {
    FinishOpenEffect(window);
    if (effect == WindowEffect::None || ms <= 0 || !window->isVisible()) {
        done();
        return;
    }
    QParallelAnimationGroup* group = MakeEffect(window, effect, ms, Phase::Closing);
    QObject::connect(group, &QAbstractAnimation::finished, window,
                     [done = std::move(done)] { done(); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void FinishOpenEffect(QWidget* window) {
    auto* group =
        window->findChild<QParallelAnimationGroup*>(kOpenAnimationName, Qt::FindDirectChildrenOnly);
    if (group != nullptr) {
        group->setCurrentTime(group->totalDuration());
        group->stop();
    }
}

}  // namespace varnel::ui::detail
