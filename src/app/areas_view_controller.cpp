#include "app/areas_view_controller.h"

#include <QPointer>

#include "app/theme.h"

namespace tarnix {

std::string_view toText(Area area) {
    switch (area) {
    case Area::library:
        return "library";
    case Area::cull:
        return "cull";
    case Area::story:
        return "story";
    }
    return "cull";
}

std::optional<Area> areaFromText(std::string_view text) {
    for (Area area : allAreas)
        if (toText(area) == text) return area;
    return std::nullopt;
}

QString title(Area area) {
    switch (area) {
    case Area::library:
        return "Library";
    case Area::cull:
        return "Cull";
    case Area::story:
        return "Story";
    }
    return "Cull";
}

AreasViewController::AreasViewController(StudioLink& studio, QWidget* parent)
    : QWidget(parent), main(*new MainViewController(studio, this)), library(*new LibraryViewController(studio, this)) {
    applySurface(*this, Theme::background(), std::nullopt, 0);
    pinEdges(main, *this, {});
    pinEdges(library, *this, {});
    library.hide();
    for (Area shown : allAreas) {
        const int index = int(shown);
        auto* action = new QAction(title(shown), this);
        action->setCheckable(true);
        action->setChecked(shown == area_);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + index)));
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, [this, shown] {
            setArea(shown);
            // Picking the shown area again leaves it checked.
            showAction(shown).setChecked(true);
        });
        addAction(action);
        showActions_[std::size_t(index)] = action;
    }
    main.onWantsArea = [areas = QPointer(this)](Area area) {
        if (areas) areas->setArea(area);
    };
}

void AreasViewController::setArea(Area area) {
    if (area == area_) return;
    area_ = area;
    for (Area shown : allAreas) showAction(shown).setChecked(shown == area);
    library.setVisible(area == Area::library);
    main.setVisible(area != Area::library);
    if (area != Area::library) {
        main.setStoryMode(area == Area::story);
        if (window() != nullptr && window()->isVisible()) main.setFocus(Qt::OtherFocusReason);
    }
    if (onAreaChanged) onAreaChanged(area);
}

} // namespace tarnix
