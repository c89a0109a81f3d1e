#include "core/studio/studio_location.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <system_error>

#include "core/studio/studio.h"
#include "core/studio/volume_identity.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/random_uuid.h"
#include "domain/projects/studio_package.h"
#include "store/files.h"
#include "store/studio_store.h"

namespace tarnix {

namespace StudioLocation {

namespace {

namespace fs = std::filesystem;

// Built by appending: g++ 12 reports a false overlap for a literal joined
// to a string with operator+ at -O3.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

// The value of XDG_VIDEOS_DIR in a user-dirs.dirs file: a quoted path,
// absolute or starting at "$HOME/".
std::optional<fs::path> videosFromUserDirs(const fs::path& file) {
    std::ifstream lines(file);
    std::string line;
    constexpr std::string_view key = "XDG_VIDEOS_DIR=\"";
    while (std::getline(lines, line)) {
        if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
        const std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME/")) return home() / value.substr(6);
        if (value.starts_with("/")) return fs::path(value);
    }
    return std::nullopt;
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

bool existsQuietly(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// The copy's modification times are its source's: a backup's time is what
// the daily backup's rule and the studio page's last backup measure from,
// not the moment it was carried to another drive. A time that cannot be
// read or set leaves the copy's own.
void keepModificationTimes(const fs::path& from, const fs::path& to) {
    const auto keep = [](const fs::path& source, const fs::path& copy) {
        std::error_code failed;
        if (fs::is_symlink(source, failed) || failed) return;
        const fs::file_time_type time = fs::last_write_time(source, failed);
        if (!failed) fs::last_write_time(copy, time, failed);
    };
    std::error_code failed;
    if (fs::is_directory(fs::symlink_status(from, failed)))
        for (fs::recursive_directory_iterator entry(from, failed), end; !failed && entry != end;
             entry.increment(failed))
            keep(entry->path(), to / entry->path().lexically_relative(from));
    keep(from, to);
}

// Normalised so that the package's name is a real one ("x/.." names the
// folder above) and the staging folder lands beside it.
fs::path normalPackage(const fs::path& package) {
    const fs::path normal = fs::absolute(package).lexically_normal();
    return normal.parent_path() / oneComponent(normal.filename().string());
}

// Whether the two lie on one file system, where a move renames; false when
// either cannot be read.
bool oneFileSystem(const fs::path& first, const fs::path& second) {
    struct stat one {};
    struct stat other {};
    return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev;
}

// The database and what belongs to it, each with its name in a package.
std::vector<std::pair<fs::path, std::string>> carriedItems(const fs::path& database) {
    std::vector<std::pair<fs::path, std::string>> items{{database, std::string(StudioPackage::databaseName)}};
    for (auto& companion : companionFiles(database)) items.push_back(std::move(companion));
    return items;
}

} // namespace

Refusal::Refusal(Case which, std::string name, const std::string& sentence)
    : Error(sentence), case_(which), name_(std::move(name)) {}

Refusal Refusal::exists(const std::string& name) {
    return Refusal(Case::exists, name, "There's already a studio called " + name + " there.");
}

Refusal Refusal::missing(const std::string& name) {
    return Refusal(Case::missing, name, name + " isn't there anymore.");
}

Refusal Refusal::network() { return Refusal(Case::network, {}, "A studio can't be on a network drive. Footage can."); }

// HOME first, as every XDG program reads it, so that a run with a home of
// its own never writes into the account's; the account's entry only when
// HOME is unset or not absolute.
fs::path home() {
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable == '/') return variable;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

fs::path videosFolder() {
    if (const char* variable = std::getenv("XDG_VIDEOS_DIR"); variable != nullptr && *variable == '/') return variable;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path configFolder = config != nullptr && *config == '/' ? fs::path(config) : home() / ".config";
    return videosFromUserDirs(configFolder / "user-dirs.dirs").value_or(home() / "Videos");
}

fs::path root() { return videosFolder() / "Tarnix"; }

std::string oneComponent(std::string_view name) {
    std::string component(name);
    for (char& c : component)
        if (c == '/' || c == '\0') c = '-';
    if (component.empty() || component == "." || component == "..") return "-";
    return component;
}

fs::path packageURL(std::string_view name, const fs::path& folder) {
    return folder / oneComponent(joined({name, ".", StudioPackage::pathExtension}));
}

fs::path defaultStudio() { return StudioPackage::databaseURL(packageURL("Default", root())); }

std::vector<std::pair<fs::path, std::string>> companionFiles(const fs::path& database) {
    const fs::path folder = database.parent_path();
    const std::string file = database.filename().string();
    const std::string stem = database.stem().string();
    std::vector<std::string> names;
    std::error_code failed;
    for (fs::directory_iterator entry(folder, failed), end; !failed && entry != end; entry.increment(failed))
        names.push_back(entry->path().filename().string());
    if (failed) names.clear();
    const auto listed = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };

    std::vector<std::pair<fs::path, std::string>> files;
    for (const char* suffix : {"-wal", "-shm"})
        if (listed(file + suffix))
            files.emplace_back(folder / (file + suffix), std::string(StudioPackage::databaseName) + suffix);
    for (std::string_view name : {std::string_view("Proxy"), std::string_view("Audio"), std::string_view("serve.json"),
                                  StudioPackage::backupsFolder})
        if (listed(std::string(name))) files.emplace_back(folder / name, std::string(name));
    for (const std::string& name : names)
        if (name.starts_with(stem + ".pre-v") && name.ends_with(".sqlite"))
            files.emplace_back(folder / name, "Studio" + name.substr(stem.size()));
    return files;
}

MoveOperations fileSystemOperations() {
    return {[](const fs::path& from, const fs::path& to) { fs::rename(from, to); },
            [](const fs::path& from, const fs::path& to) {
                fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
                keepModificationTimes(from, to);
            },
            removeQuietly,
            {}};
}

fs::path move(const fs::path& database, const fs::path& package, const MoveOperations& operations) {
    const fs::path target = normalPackage(package);
    const fs::path parent = target.parent_path();
    if (isExternalVolume(SystemVolumes().volumes(), parent)) throw Refusal::network();
    if (existsQuietly(target)) throw Refusal::exists(target.stem().string());
    if (!fs::exists(database)) throw Refusal::missing(database.filename().string());
    checkpoint(database);

    const fs::path staging =
        parent /
        oneComponent(joined({".", target.filename().string(), ".moving-", randomUUID(LetterCase::upper).substr(0, 8)}));
    if (operations.staging) operations.staging(staging);
    fs::create_directories(staging);

    std::vector<std::pair<fs::path, fs::path>> moved;
    std::vector<fs::path> copied;
    const auto rollBack = [&] {
        for (auto item = moved.rbegin(); item != moved.rend(); ++item) {
            std::error_code ignored;
            fs::rename(item->second, item->first, ignored);
        }
        removeQuietly(staging);
    };
    try {
        for (const auto& [source, name] : carriedItems(database)) {
            const fs::path destination = staging / name;
            try {
                operations.moveItem(source, destination);
                moved.emplace_back(source, destination);
            } catch (const std::exception&) {
                // Across file systems a rename fails; a copy leaves the
                // source in place, to be removed once the move has held.
                operations.copyItem(source, destination);
                copied.push_back(source);
            }
        }
        const bool databaseMoved = !moved.empty() && moved.front().first == database;
        // A moved database is the very file; a copied one must hold every clip.
        const std::optional<std::int64_t> expected =
            databaseMoved ? std::nullopt : std::optional<std::int64_t>(clipCount(database));
        verify(staging / StudioPackage::databaseName, expected);
        operations.moveItem(staging, target);
    } catch (...) {
        rollBack();
        throw;
    }
    for (const fs::path& source : copied) operations.removeItem(source);
    return StudioPackage::databaseURL(target);
}

std::optional<fs::path> resumeMove(const fs::path& database, const fs::path& package, const fs::path& staging,
                                   const MoveOperations& operations) {
    const fs::path target = normalPackage(package);
    if (!existsQuietly(staging)) {
        // The package was not there when the move began: one that now holds
        // a database is the staging folder, renamed once its copy was read
        // back.
        const fs::path moved = StudioPackage::databaseURL(target);
        if (!existsQuietly(moved)) return std::nullopt;
        // An item both in its place and in the package was copied: what was
        // moved is no longer in its place.
        for (const auto& [source, name] : carriedItems(database))
            if (existsQuietly(source) && existsQuietly(target / name)) operations.removeItem(source);
        return moved;
    }
    // A package's items keep their names in the staging folder.
    const fs::path folder = database.parent_path();
    if (!existsQuietly(folder)) return std::nullopt;
    // Across file systems every item was copied; a copy whose source has
    // gone since (a log the database engine removed) goes too, but never
    // the database's.
    const bool renamed = oneFileSystem(staging, folder);
    std::vector<fs::path> staged;
    std::error_code failed;
    for (fs::directory_iterator entry(staging, failed), end; !failed && entry != end; entry.increment(failed))
        staged.push_back(entry->path());
    for (const fs::path& item : staged) {
        const fs::path place = folder / item.filename();
        if (existsQuietly(place) || (!renamed && item.filename() != StudioPackage::databaseName))
            operations.removeItem(item);
        else if (renamed)
            dropFailure("put back an item of a move cut short", [&] { operations.moveItem(item, place); });
    }
    // Only once emptied: an item that could not go back is the studio's.
    fs::remove(staging, failed);
    return std::nullopt;
}

} // namespace StudioLocation

std::shared_ptr<StudioStore> openStudioStore(const std::filesystem::path& database) {
    return std::make_shared<StudioStore>(database);
}

std::filesystem::path folder(const Studio& studio) {
    const std::filesystem::path& database = studio.store->url();
    return StudioPackage::containingPackage(database).value_or(database.parent_path());
}

std::string studioName(const Studio& studio) {
    const std::filesystem::path& database = studio.store->url();
    if (std::optional<std::filesystem::path> package = StudioPackage::containingPackage(database))
        return package->stem().string();
    return database.stem().string();
}

} // namespace tarnix
