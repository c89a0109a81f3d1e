#include "app/keys/sheet_background.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/keys/sheet_keys.h"
#include "app/kit/theme.h"

namespace tarnix {

SheetBackground::SheetBackground(QWidget* parent) : QWidget(parent) {
    applySurface(*this,
                 ThemeColor("",
                            [] {
                                QColor fill = Theme::panel().resolve();
                                fill.setAlphaF(0.94f);
                                return fill;
                            }),
                 std::nullopt, 0);
    // Key equivalents reach the widget that has the keyboard, somewhere
    // inside the sheet: the background looks at them on their way.
    qApp->installEventFilter(this);
}

SheetBackground::~SheetBackground() { qApp->removeEventFilter(this); }

bool SheetBackground::eventFilter(QObject* watched, QEvent* event) {
    // The press that follows a taken chord would otherwise be typed wherever
    // the keyboard went when the sheet closed.
    if (event->type() == QEvent::KeyPress && eatNextPress_) {
        eatNextPress_ = false;
        return true;
    }
    if (event->type() != QEvent::ShortcutOverride || !isVisible()) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || (target != this && !isAncestorOf(target))) return false;
    if (const auto* holder = dynamic_cast<const HoldsSearchKey*>(parentWidget()); holder && holder->holdsSearchKey())
        return false;
    const auto close = [this] {
        if (cancelOperation) cancelOperation();
    };
    if (!handleSheetKeyEquivalent(static_cast<QKeyEvent&>(*event), *this, close)) return false;
    event->accept();
    eatNextPress_ = true;
    return true;
}

} // namespace tarnix
