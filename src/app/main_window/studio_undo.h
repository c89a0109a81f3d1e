#pragma once

#include <QObject>
#include <string_view>

#include "app/kit/responder_chain.h"

namespace tarnix {

class StudioLink;
class WorkSurface;

// The window's Undo and Redo on the studio's history, asked once no text
// view with the keyboard has answered them with its own typing. The items
// read "Undo " or "Redo " and the name of the step the studio offers, and
// are enabled while it offers one, as the link last heard, whoever made the
// change: this window, another, or a tool. Choosing one takes the step on
// the studio thread; the studio then tells every window what changed, as
// after the command itself. A step that could not be taken is told in the
// status line by a sentence naming it ("Trim couldn't be undone: ..."), and
// stays offered. A child of the work area's view.
class StudioUndo final : public QObject, public Responder {
public:
    StudioUndo(StudioLink& studio, WorkSurface& surface);

    bool answers(std::string_view selector) const override;
    bool validate(std::string_view selector, QAction& item) override;
    void perform(std::string_view selector, QAction& item) override;

private:
    StudioLink& studio_;
    WorkSurface& surface_;
};

} // namespace tarnix
