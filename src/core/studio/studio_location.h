#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/base/error.h"

namespace tarnix {

class Studio;
class StudioStore;

// Where studios live and how one moves. Every studio is a package folder
// "<name>.tarnixstudio" holding "Studio.sqlite" and what is written beside
// it. Studios live by default in "Tarnix" in the user's videos folder.
// There is no loose studio to bring into a package here: that old location
// was a sandbox container, which this system never had.
namespace StudioLocation {

// Why a studio cannot be made or moved where asked.
class Refusal : public Error {
public:
    enum class Case { exists, missing, network };

    // A package of that name (without its extension) is already there.
    static Refusal exists(const std::string& name);
    // The file name that is gone.
    static Refusal missing(const std::string& name);
    static Refusal network();

    Case which() const { return case_; }
    const std::string& name() const { return name_; }
    bool operator==(const Refusal& other) const { return case_ == other.case_ && name_ == other.name_; }

private:
    Refusal(Case which, std::string name, const std::string& sentence);

    Case case_;
    std::string name_;
};

// The user's real home folder: the user database's entry, else $HOME.
std::filesystem::path home();
// XDG_VIDEOS_DIR from the environment, else from user-dirs.dirs in the
// configuration folder, else ~/Videos.
std::filesystem::path videosFolder();
std::filesystem::path root();

// A name reduced to one path component, so that a folder made from a
// user's name (a studio, a project, a move's staging) never lands outside
// its parent: separators become "-", and "", "." and ".." become "-".
std::string oneComponent(std::string_view name);

std::filesystem::path packageURL(std::string_view name, const std::filesystem::path& folder);
// "Default.tarnixstudio/Studio.sqlite" in the root; opening it creates it.
std::filesystem::path defaultStudio();

// What belongs to the database file beside it, each with the name it takes
// in a package: its log and shared memory, Proxy, Audio, serve.json,
// Backups and the copies taken before migrations.
std::vector<std::pair<std::filesystem::path, std::string>> companionFiles(const std::filesystem::path& database);

// The file operations a move is made of: moving and copying throw on
// failure; a removal that fails leaves the item.
struct MoveOperations {
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> moveItem;
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> copyItem;
    std::function<void(const std::filesystem::path& item)> removeItem;
    // Told the staging folder's path once the move has passed its checks,
    // before the folder is made: whoever must finish or undo a move a kill
    // cut short keeps it. Optional.
    std::function<void(const std::filesystem::path& staging)> staging;
};
// A rename; a recursive copy that keeps symbolic links as links and the
// modification times of what it copies; a recursive removal.
MoveOperations fileSystemOperations();

// Moves the closed studio whose database is given into a new package
// folder and returns the database's new path. Refuses (Refusal) a folder on
// a network file system, a package that already exists and a database that
// is gone. Everything goes first into a staging folder beside the package
// and is checked there (StudioMoveError); after any failure every moved
// item goes back and the staging folder is removed.
std::filesystem::path move(const std::filesystem::path& database, const std::filesystem::path& package,
                           const MoveOperations& operations = fileSystemOperations());

// Makes whole what a move of a package's database into the package, cut
// short with the staging folder given, left. When the staging folder had
// already become the package, the move is finished: the sources a copy
// left behind go, and the moved database's path is returned. Otherwise
// the move is undone: what was renamed into the staging folder goes back,
// the copies go, the emptied staging folder goes, and none is returned. A
// copy of the database whose source is gone is kept, and with it the
// staging folder, as is anything that cannot go back.
std::optional<std::filesystem::path> resumeMove(const std::filesystem::path& database,
                                                const std::filesystem::path& package,
                                                const std::filesystem::path& staging,
                                                const MoveOperations& operations = fileSystemOperations());

} // namespace StudioLocation

// The store a Studio is made of: opens the database at the path, creating
// its folder and file, migrating an older one (backed up first). Throws the
// store's errors, each with its sentence.
std::shared_ptr<StudioStore> openStudioStore(const std::filesystem::path& database);

// The package of the open studio, else the folder holding its database.
std::filesystem::path folder(const Studio& studio);
// The package's name without its extension, else the database's stem.
std::string studioName(const Studio& studio);

} // namespace tarnix
