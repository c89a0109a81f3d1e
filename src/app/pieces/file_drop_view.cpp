/*
 * Filters each drag through `droppedURLs`, on entry to decide whether to accept it and again on
 * the drop to get the files, so both steps follow the same rule.
 */
#include "app/pieces/file_drop_view.h"

#include <QDropEvent>
#include <QMimeData>

#include "app/pieces/nle_drag.h"

namespace tarnix {

FileDropView::FileDropView(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

QList<QUrl> FileDropView::droppedURLs(const QDropEvent& drag) {
    QList<QUrl> files;
    if (!isExternal(drag) || drag.mimeData() == nullptr) return files;
    // Web links and other remote addresses are skipped, so a mixed drag still delivers its local
    // files.
    for (const QUrl& url : drag.mimeData()->urls())
        if (url.isLocalFile()) files << url;
    return files;
}

void FileDropView::setDropping(bool on) {
    // Repaints only on a real change.
    if (dropping == on) return;
    dropping = on;
    update();
}

void FileDropView::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedURLs(*event).isEmpty()) {
        event->ignore();
        return;
    }
    setDropping(true);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileDropView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropping(false);
    event->accept();
}

void FileDropView::dropEvent(QDropEvent* event) {
    // A drop ends the drag without a leave event, so the mark is cleared here, before the files
    // are looked at, and goes even if the drop is refused.
    setDropping(false);
    const QList<QUrl> files = droppedURLs(*event);
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    if (onDrop) onDrop(files);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace tarnix
