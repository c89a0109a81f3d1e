#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QDropEvent;

namespace tarnix {

// A view that takes files dragged in from other applications: it marks
// itself dropping while an acceptable drag is over it (each view paints
// that its own way) and hands the files to onDrop as a copy.
class FileDropView : public QWidget {
public:
    explicit FileDropView(QWidget* parent = nullptr);

    std::function<void(const QList<QUrl>& urls)> onDrop;
    // True while an acceptable drag is over the view.
    bool dropping = false;

    // The local files of a drag, in its order; none for a drag that started
    // in this application (shots dragged out of the grid or the drawer are
    // never files) or that carries no files.
    static QList<QUrl> droppedURLs(const QDropEvent& drag);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDropping(bool on);
};

} // namespace tarnix
