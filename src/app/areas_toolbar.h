#pragma once

#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/kit/segmented_control.h"

class QAction;
class QMenu;
class QToolBar;

namespace tarnix {

// The main window's toolbar "TarnixAreas": the area control in every area,
// the browse control in cull, adding footage and the project search in the
// library, export and Make Stacks in story. Its items follow the area shown
// and the main view's browse mode and result unit.
class AreasToolbar {
public:
    // The items, in the order the toolbar shows them.
    static const std::vector<std::string>& defaultIdentifiers();

    // Makes the toolbar, which the window then takes, and follows the main
    // view's browse mode and result unit.
    explicit AreasToolbar(AreasViewController& areas);
    AreasToolbar(const AreasToolbar&) = delete;
    AreasToolbar& operator=(const AreasToolbar&) = delete;

    QPointer<QToolBar> toolbar;
    QPointer<AreasViewController> areas;
    SegmentedControl* segments = nullptr;
    SegmentedControl* browseControl = nullptr;
    QMenu* unitMenu = nullptr;
    // Every item by its identifier ("tarnix.areas", ...).
    std::map<std::string, QAction*> items;

    void areaChanged(Area area);
    void browseChanged(Browse browse);
    void resultUnitChanged(ResultUnit unit);
    // The area and browse segments name their chords from the keymap.
    void updateToolTips();

private:
    void makeItem(const std::string& identifier);
    void updateVisibility(Area area, const std::string& identifier, QAction& item);
    Area shownArea() const;
};

} // namespace tarnix
