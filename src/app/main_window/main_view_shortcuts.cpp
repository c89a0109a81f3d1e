#include "app/main_window/main_view_shortcuts.h"

#include <QMainWindow>
#include <QVBoxLayout>
#include <algorithm>

#include "app/keys/key_routing.h"
#include "app/keys/sheet_keys.h"
#include "app/keys/shortcuts_editor_controller.h"
#include "app/keys/shortcuts_overlay.h"
#include "app/kit/theme.h"

namespace tarnix {

MainViewShortcuts::MainViewShortcuts(QWidget& view) : overlay(*new ShortcutsOverlay), view_(view) {
    overlay.setParent(&view_);
    overlay.hide();
    overlay.onDismiss = [this] { hide(); };
}

bool MainViewShortcuts::showing() const { return !overlay.isHidden(); }

void MainViewShortcuts::coverContent() {
    QWidget* content = qobject_cast<QMainWindow*>(view_.window()) != nullptr
                           ? qobject_cast<QMainWindow*>(view_.window())->centralWidget()
                           : view_.window();
    if (content != nullptr && overlay.parentWidget() != content) {
        overlay.setParent(content);
        pinEdges(overlay, *content, {});
        overlay.hide();
    }
}

void MainViewShortcuts::toggle() {
    // Over the whole of the window's content, not only the work area.
    auto* top = qobject_cast<QMainWindow*>(view_.window());
    QWidget* content = top != nullptr && top->centralWidget() != nullptr ? top->centralWidget() : view_.window();
    if (overlay.parentWidget() != content) {
        overlay.setParent(content);
        pinEdges(overlay, *content, {});
    }
    overlay.raise();
    if (!overlay.isHidden()) return hide();
    overlay.reload();
    overlay.show();
    // The map covers the search field: a field keeping the keys under it
    // would take the Esc that the map says closes it.
    if (QWidget* focused = view_.window()->focusWidget(); focused != nullptr && editsText(focused)) {
        typingBefore_ = focused;
        view_.setFocus(Qt::OtherFocusReason);
    }
    if (onCovering) onCovering(true);
}

void MainViewShortcuts::hide() {
    overlay.hide();
    if (typingBefore_ && typingBefore_->isVisible()) typingBefore_->setFocus(Qt::OtherFocusReason);
    typingBefore_ = nullptr;
    if (onCovering) onCovering(false);
}

void MainViewShortcuts::edit() {
    QWidget& host = *view_.window();
    if (attachedSheet(host) != nullptr) return;
    auto* sheet = new QDialog(&host);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle("Keyboard Shortcuts");
    auto* sheetEditor = new ShortcutsEditorController(sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheetEditor);
    // This desktop's fonts are wider than the 620 points the sheet was
    // drawn for: it opens as wide as its longest row.
    sheet->resize(std::max(620, sheetEditor->sizeHint().width()), 560);
    sheetEditor->onClose = [sheet = QPointer<QDialog>(sheet)] {
        if (sheet) sheet->reject();
    };
    editor = sheet;
    sheet->open();
}

} // namespace tarnix
