#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "app/kit/area.h"
#include "app/kit/responder_chain.h"
#include "app/library_view_controller.h"
#include "app/main_window/main_view_controller.h"

class QKeyEvent;

namespace tarnix {

// "Library", "Cull" or "Story", as the window's controls name the area.
QString title(Area area);

// The content of a main window: the cull and story work area and the
// library, one of them shown at a time. Starts in the cull area. Answers the
// View menu's area items, checking the one shown, and Find; takes the
// library's own chords before the menus.
class AreasViewController final : public QWidget, public Responder {
public:
    explicit AreasViewController(StudioLink& studio, QWidget* parent = nullptr);

    MainViewController& main;
    LibraryViewController& library;

    Area area() const { return area_; }
    // Shows the area; asking for the one shown does nothing at all.
    void setArea(Area area);

    // Told after each switch; installed by the window.
    std::function<void(Area)> onAreaChanged;

    // The keys go to the shown area's search field: the toolbar's project
    // search in the library while the toolbar shows it, else the work
    // area's query field, in the cull area.
    void focusSearchField();
    // The library's chords that are no menu's: Find and picking a stack by
    // its number, which opens it in the cull area. True when it took the
    // key.
    bool handleKeyEquivalent(const QKeyEvent& event);

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

protected:
    bool event(QEvent* event) override;

private:
    Area area_ = Area::cull;
};

} // namespace tarnix
