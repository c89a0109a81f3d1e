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
// centred on the pointer. Copies to other applications; this application's
// drop targets refuse what comes from inside it.
void startDrag(DragItem item, QWidget& view);

// The drag and copy type of shots, in the main window and the stack drawer.
inline constexpr char shotPasteboardType[] = "com.tarnix.shot";

} // namespace tarnix
