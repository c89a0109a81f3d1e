#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/stacks/stack_item.h"
#include "domain/editorial/stack.h"
#include "domain/footage/shot.h"
#include "domain/projects/project.h"

namespace tarnix {

// What the stack drawer and its flows tell the window they sit in, which
// implements it: the project the work area shows, the status line, the
// viewer that shows and plays the drawer's selects, the areas and searches
// a select leads to, and the window's notice of an export. Lives as long as
// the window.
class DrawerHost {
public:
    virtual ~DrawerHost() = default;

    // The project whose name a file of all stacks takes.
    virtual std::optional<Project> currentProject() const = 0;
    // The work area's one status line.
    virtual void showStatus(const QString& text) = 0;

    // The strip was tapped, or a command on a shut drawer needs it open.
    virtual void toggleExpanded() = 0;
    // The coverage entry was tapped: the story area comes up.
    virtual void openCoverage() = 0;
    // Another stack became current, or none.
    virtual void stackChosen(const std::optional<Stack>& stack) = 0;

    // The viewer shows the chosen select; none chosen leaves it as it is.
    virtual void showItem(const std::optional<StackItem>& item) = 0;
    // The viewer plays the selects from `start` on, one after another, and
    // moves its preview to a time of the whole stack.
    virtual void preview(const std::vector<StackItem>& items, int start) = 0;
    virtual void seekPreview(double seconds) = 0;
    // The select's source shot is asked for.
    virtual void revealSource(const StackItem& item) = 0;
    // The results show the shots like this one.
    virtual void searchLike(const Shot& shot) = 0;
    // The chosen selects' files are shown in the file manager.
    virtual void revealInFileManager() = 0;

    // Stacks were written to a file: the window's notice says so, with a
    // button that opens the file in the editing application (none without
    // `openTitle`), one that shows it in the file manager and the note on
    // what the file holds (none when empty).
    virtual void showExported(const QString& title, const std::optional<QString>& openTitle, std::function<void()> open,
                              std::function<void()> reveal, const QString& note) = 0;
};

} // namespace tarnix
