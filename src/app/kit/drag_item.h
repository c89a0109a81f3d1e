#pragma once

#include <QImage>
#include <QMimeData>
#include <memory>
#include <optional>

class QWidget;

namespace tarnix {

// What a view hands over when a shot is dragged out of it: the data and
// the picture the drag shows (the film symbol without one).
struct DragItem {
    std::unique_ptr<QMimeData> data;
    std::optional<QImage> picture;
};

// Starts a drag of the item from the view, its preview 120 pixels wide and
// centred on the pointer. Copies to other applications and offers nothing
// to this one.
void startDrag(DragItem item, QWidget& view);

// Qt offers a drag's actions alike to this application and to others, where
// the drags out of the viewer, the drawer's blocks and the groups copy to
// other applications only: dropped back on the drawer they would add what
// was only being moved or looked at. Their data says so, and this
// application's drop targets ask it (inside this process a drop carries the
// drag's own data).
void offerOutsideOnly(QMimeData& data);
bool offeredOutsideOnly(const QMimeData& data);

// The drag and copy type of shots, in the main window and the stack drawer.
inline constexpr char shotPasteboardType[] = "com.tarnix.shot";

} // namespace tarnix
