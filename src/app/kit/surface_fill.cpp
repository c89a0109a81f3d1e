/*
 * Animates a widget's background by rewriting its style sheet. moveSurfaceFill drops a running
 * animation, then either settles at once or steps through showFill and settles at the end.
 * Settling is where a remembered colour, passed to applySurface, parts from one that is merely
 * shown.
 */
#include "app/kit/surface_fill.h"

#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

#include "app/kit/style_colours.h"

namespace tarnix {

namespace {

constexpr char animationName[] = "surface-fill";

// The look applySurface gives a surface without a stroke, drawn without
// becoming the colour the theme repaints it with.
void showFill(QWidget& view, const QColor& fill, double radius) {
    if (view.objectName().isEmpty()) applySurface(view, ThemeColor(fill), std::nullopt, radius);
    // The rule selects by object name, so it does not reach child widgets such as a button's
    // label.
    view.setStyleSheet(QString("#%1 { background-color: %2; border: none; border-radius: %3px; }")
                           .arg(view.objectName(), cssColor(fill))
                           .arg(radius));
}

} // namespace

QColor blended(const QColor& colour, double fraction, const QColor& other) {
    // A fraction of 0 gives a and 1 gives b: 0.2 of the way to black takes 1.0 to 0.8.
    const auto mix = [fraction](float a, float b) { return float(a + (b - a) * fraction); };
    return QColor::fromRgbF(mix(colour.redF(), other.redF()), mix(colour.greenF(), other.greenF()),
                            mix(colour.blueF(), other.blueF()), mix(colour.alphaF(), other.alphaF()));
}

void moveSurfaceFill(QWidget& view, const QColor& from, const ThemeColor& to, double radius, double seconds,
                     bool remember) {
    // A deleted animation does not emit finished, so the old move cannot settle over the new one.
    delete view.findChild<QVariantAnimation*>(animationName, Qt::FindDirectChildrenOnly);
    // The colour is captured by value because settle may run long after the caller's own is gone.
    const auto settle = [&view, to, radius, remember] {
        if (remember)
            applySurface(view, to, std::nullopt, radius);
        else
            showFill(view, to.resolve(), radius);
    };
    if (seconds <= 0 || Theme::reduceMotion()) {
        settle();
        return;
    }
    auto* animation = new QVariantAnimation(&view);
    animation->setObjectName(animationName);
    animation->setStartValue(from);
    animation->setEndValue(to.resolve());
    // Rounded, since truncation could lose a millisecond to floating point; 0.12 seconds gives
    // 120.
    animation->setDuration(int(std::lround(seconds * 1000)));
    animation->setEasingCurve(Theme::curve());
    QObject::connect(animation, &QVariantAnimation::valueChanged,
                     [&view, radius](const QVariant& value) { showFill(view, value.value<QColor>(), radius); });
    QObject::connect(animation, &QVariantAnimation::finished, &view, settle);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace tarnix
