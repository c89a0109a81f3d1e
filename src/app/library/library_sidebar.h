#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/library/library_destination.h"
#include "domain/footage/drive.h"

class QTreeView;

namespace tarnix {

// The left column of the library: the places it can show, in the groups
// "Library", "Drives" (only with drives) and "Studio". Choosing a row
// reports its destination; the tree is rebuilt whole from the facts the
// owner hands in, keeping the chosen row selected without reporting it
// again. On the GUI thread.
class LibrarySidebar final : public QWidget {
public:
    struct Node {
        QString title;
        // A symbol of the application's table; empty for a group.
        std::string symbol;
        // None marks a group heading.
        std::optional<LibraryDestination> destination;
        std::vector<std::unique_ptr<Node>> children;
        std::optional<QString> badge;
        // A drive that is not connected.
        bool dimmed = false;
        Node* parent = nullptr;
        int row = 0;
    };

    // What the owner hands in before each rebuild.
    struct Facts {
        std::vector<Drive> drives;
        QString studioName = "Studio";
        std::int64_t projects = 0;
        std::int64_t failed = 0;
    };

    // The roles the rows answer besides their title.
    enum Role {
        symbolRole = Qt::UserRole + 1,
        badgeRole,
        dimmedRole,
        groupRole,
        // The badge counts failures, in red.
        failuresRole
    };

    explicit LibrarySidebar(QWidget* parent = nullptr);
    ~LibrarySidebar() override;

    QTreeView* const outline;
    std::vector<std::unique_ptr<Node>> roots;
    LibraryDestination chosen = LibraryDestination::projects();
    // Set while the sidebar moves the selection itself, so that the move is
    // not reported.
    bool quiet = false;
    Facts last;
    // The folder name of an archive being added.
    std::optional<QString> archive;
    std::function<void(const LibraryDestination&)> onSelect;

    void rebuild();
    // Selects the row of the destination alone; outside a rebuild the move
    // is reported as a click would be. A destination without a row changes
    // nothing.
    void select(const LibraryDestination& destination);

    // Connected drives first, then by name as plain bytes (capitals first);
    // equal drives keep their order.
    static bool driveOrder(const Drive& a, const Drive& b);
    // "internaldrive" for a local drive outside the removable-media mount
    // folders and "/Volumes", else "externaldrive".
    static std::string driveSymbol(const Drive& drive);

private:
    class Model;
    class Delegate;
    void selectionChanged();

    Model* model_;
};

} // namespace tarnix
