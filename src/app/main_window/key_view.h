#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QDropEvent;
class QKeyEvent;

namespace tarnix {

// The root of the work area, where the keyboard rests when no control has
// it: it hands key presses, releases and shortcut overrides to its owner's
// handlers, and takes files dragged in from other applications, ringing
// itself while they are over it. A key no handler takes goes on to the
// parent.
class KeyView : public QWidget {
public:
    explicit KeyView(QWidget* parent = nullptr);

    std::function<void(const QList<QUrl>& urls)> onDrop;
    // True while an acceptable drag is over the view.
    bool dropping = false;
    // Each answers whether it used the key.
    std::function<bool(const QKeyEvent& event)> onKey;
    std::function<bool(const QKeyEvent& event)> onKeyUp;
    std::function<bool(const QKeyEvent& event)> onKeyEquivalent;

    // The local files of a drag, in its order; none for a drag that started
    // in this application (shots dragged out of the grid or the drawer are
    // never files) or that carries no files.
    static QList<QUrl> droppedURLs(const QDropEvent& drag);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setDropping(bool on);
};

} // namespace tarnix
