#include "app/main_window/studio_undo.h"

#include <exception>
#include <optional>

#include "app/link/studio_link.h"
#include "app/main_window/key_view.h"
#include "app/main_window/work_surface.h"
#include "core/studio/undo.h"

namespace tarnix {

namespace {

// As long as the line holds any failure: past the search answers that the
// step's announced changes bring.
constexpr double failureSeconds = 8;

} // namespace

StudioUndo::StudioUndo(StudioLink& studio, WorkSurface& surface)
    : QObject(&surface.view()), studio_(studio), surface_(surface) {}

bool StudioUndo::answers(std::string_view selector) const { return selector == "undo" || selector == "redo"; }

bool StudioUndo::validate(std::string_view selector, QAction& item) {
    const UndoOffer& offer = studio_.fanout().undoOffer;
    const bool back = selector == "undo";
    const bool offered = back ? offer.canUndo : offer.canRedo;
    titleUndoItem(item, selector, !offered ? std::string_view() : back ? offer.undoName : offer.redoName);
    return offered;
}

void StudioUndo::perform(std::string_view selector, QAction&) {
    const bool back = selector == "undo";
    studio_.call(
        *this,
        [back](Studio& studio) {
            // Another window or a tool may have taken the step meanwhile:
            // then nothing happens, as with a greyed item.
            const std::optional<UndoRun> run = back ? undoStep(studio) : redoStep(studio);
            if (run && run->failure) std::rethrow_exception(run->failure);
        },
        [] {}, [this](const QString& sentence) { surface_.holdStatus(sentence, failureSeconds); });
}

} // namespace tarnix
