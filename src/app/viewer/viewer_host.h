#pragma once

class QString;

namespace tarnix {

class ViewerController;

// What the viewer's flows ask of the window they sit in, which implements
// it: the viewer on screen, the status line, and the notices that make the
// window search again or move its overlays. Lives as long as the window.
class ViewerHost {
public:
    virtual ~ViewerHost() = default;

    // The viewer of the work area; none before it is put in.
    virtual ViewerController* viewer() const = 0;
    // Says an outcome in the work area's status line, held against the
    // search that follows a changed note, whose answer would otherwise clear
    // it at once.
    virtual void say(const QString& text) = 0;
    // A note or a tag was stored: the results may read differently.
    virtual void notesChanged() = 0;
    // The voice note's overlay changed its size or was shown.
    virtual void overlaysChanged() = 0;
};

} // namespace tarnix
