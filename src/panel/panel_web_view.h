#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "panel/fetch.h"

class QDrag;

namespace tarnix {

// The panel's web view. It keeps the drag the page has prepared, with its
// requests already under way, until the mouse uses or drops it, starts the
// drag out of the panel when the mouse moves with the button down, and
// tells the page how a drag ended. The page draws into a child widget, so
// the mouse is watched there.
class PanelWebView : public QWebEngineView {
public:
    struct Armed {
        std::string name;
        std::shared_ptr<Fetch> document;
        std::shared_ptr<Fetch> picture; // may be empty
    };

    explicit PanelWebView(QWidget* parent = nullptr);

    std::optional<Armed> armed;
    // Reports the end of a drag: a word and, for "failed", its text.
    std::function<void(const std::string& how, std::optional<std::string> why)> ended;
    // Whether the mouse button is down in the view.
    bool down = false;
    // The drag under way, if any.
    QPointer<QDrag> session;

    // What the mouse carries: the picture when its request has finished
    // with one, 120 wide; else a label of the name, at most 220 by 24.
    static QPixmap dragImage(const std::string& name, const std::shared_ptr<Fetch>& picture);
    // The name as the label shows it, cut at the end to fit.
    static QString dragLabel(const std::string& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the drag took the event.
    bool mouseDragged();
    void draggingSessionEnded(Qt::DropAction operation);
};

} // namespace tarnix
