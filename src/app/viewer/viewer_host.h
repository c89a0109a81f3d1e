#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/footage/clip.h"
#include "domain/search/shot_result.h"

class QImage;
class QString;

namespace tarnix {

struct DragItem;
struct StackItem;

// What the viewer and its flows ask of the window they sit in, which
// implements it: the viewer on screen, the status line, what the viewer's
// gestures mean to the rest of the window (storing notes and tags, the
// stack preview's progress, a trimmed select, the focus) and what only the
// window can make (drags, pictures of shots). Lives as long as the window.
class ViewerHost {
public:
    virtual ~ViewerHost() = default;

    // Says an outcome in the work area's status line, held against the
    // search that follows a changed note, whose answer would otherwise clear
    // it at once.
    virtual void say(const QString& text) = 0;
    // A note or a tag was stored: the results may read differently.
    virtual void notesChanged() = 0;
    // The voice note's overlay changed its size or was shown.
    virtual void overlaysChanged() = 0;

    // The notes bar's and the tag editor's changes, to be stored.
    virtual void noteCreated(ShotID shot, TimeRange range, const std::string& text) = 0;
    virtual void noteEdited(AnnotationID note, const std::string& text) = 0;
    virtual void noteDeleted(AnnotationID note) = 0;
    virtual void tagsEdited(ClipID clip, const std::vector<std::string>& tags) = 0;

    // The stack preview: elapsed seconds of the whole stack and the item
    // playing; then its end.
    virtual void previewProgressed(double elapsed, int index) = 0;
    virtual void previewEnded() = 0;
    // New marks on the select shown in place of a result, to be stored.
    virtual void trimShown(RangeID range, double in, double out) = 0;
    // The shown select's source shot is asked for.
    virtual void revealSource(const StackItem& item) = 0;
    // The viewer was clicked: the window's keys go to it.
    virtual void focusViewer() = 0;
    // The playhead of the shown result's clip, at every tick.
    virtual void playheadMoved(const Clip& clip, double seconds) = 0;
    // The shown result's shot is in the player.
    virtual void shotReady(ShotID shot) = 0;
    // What a drag out of the viewer carries: the item of one shot and its
    // range; none when the window makes none.
    virtual std::optional<DragItem> dragItem(ShotID shot, TimeRange range) = 0;
    // A picture of a shot for the alternates strip: calls ready with the
    // picture (null when none could be made) unless the returned token was
    // let go first; no token when no picture will come.
    virtual std::shared_ptr<void> picture(const Shot& shot, const Clip& clip,
                                          std::function<void(const QImage&)> ready) = 0;
};

} // namespace tarnix
