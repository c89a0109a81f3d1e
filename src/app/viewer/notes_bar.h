#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/id.h"
#include "domain/editorial/annotation.h"
#include "domain/time/time_range.h"

class QHBoxLayout;
class QMenu;

namespace tarnix {

class Chip;
class InlineEditor;

// Whether a note covers the whole of a shot, within 0.01 s at both ends.
bool coversWholeShot(const Annotation& note, const std::optional<TimeRange>& shot);

// The viewer's one-line row of notes under the player: a chip per note of
// the shown shot, and one field that either rewrites a note or takes the
// text of a new note on a range. It keeps no studio data: the viewer hands
// it the notes and answers its callbacks. At most one of `editing` and
// `drafting` is set; the editor shows exactly while one is, the chips
// while none is.
class NotesBar final : public QWidget {
public:
    explicit NotesBar(QWidget* parent = nullptr);

    QWidget* const chips;
    InlineEditor* const editor;
    std::vector<Annotation> notes;
    std::optional<TimeRange> shot;
    std::optional<AnnotationID> editing;
    std::optional<TimeRange> drafting;

    std::function<void(double seconds)> onSeek;
    std::function<void(AnnotationID, const std::string& text)> onCommit;
    std::function<void(AnnotationID)> onDelete;
    std::function<void(AnnotationID)> onEditRequested;
    std::function<void(TimeRange, const std::string& text)> onCreate;
    std::function<void(bool editing)> onEditingChanged;

    // A new note typed while the viewer moves to a shot of another range is
    // dropped; an edited note that is gone from the notes closes the editor.
    void setNotes(std::vector<Annotation> notes, std::optional<TimeRange> shot);
    // The shortest note holding the time, else the one starting nearest;
    // none only without notes.
    std::optional<Annotation> noteAt(double seconds) const;
    void beginEditing(AnnotationID id);
    void showEditor(const QString& text);
    // Puts the editor away without committing.
    void endEditing();
    void commit();

    // The chips on show, in the order of the notes.
    std::vector<Chip*> chipViews() const;
    // The menu of a note's chip: "Edit Note" and "Delete Note".
    std::unique_ptr<QMenu> menuFor(const Annotation& note);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QHBoxLayout* row_;
};

} // namespace tarnix
