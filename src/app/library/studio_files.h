#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/studio/studio_location.h"
#include "domain/base/error.h"

class QObject;

namespace tarnix {

class VolumeSource;

// Where studio packages lie on disk, kept in the user defaults rather than
// in any studio: the open package ("studioPackage"), the recently opened
// ones ("recentStudios", newest first, at most 8) and a move to make at
// the next launch ("studioMoveTo"). Each record is a map with "path".
// Switching or moving a studio never happens inside a running process: the
// caller writes what the next run must do and relaunches, and the new
// process applies it before it opens anything. On the GUI thread.
namespace StudioFiles {

// The database of the studio this process opened, once resolved: set by
// the launch (the app delegate's studioDatabase), read by the menus.
inline std::optional<std::filesystem::path> openDatabase;

// The remembered package is not where it was.
class Missing : public Error {
public:
    Missing(std::string name, std::optional<std::string> drive);

    const std::string& name() const { return name_; }
    const std::optional<std::string>& drive() const { return drive_; }
    // "Wedding is on Shuttle 2, which isn't connected." or "Wedding isn't
    // where it was."
    std::string message() const { return what(); }

private:
    std::string name_;
    std::optional<std::string> drive_;
};

// What the launch made of a move that a kill had cut short, to be said in
// the window.
struct MoveNote {
    std::string message;
    std::string informative;

    bool operator==(const MoveNote&) const = default;
};

// What the launch opens, why a scheduled move did not happen, and what
// became of a move cut short (kept for later launches until the window has
// said it).
struct Launch {
    std::filesystem::path database;
    std::optional<std::string> sentence;
    std::optional<MoveNote> resumed = std::nullopt;

    bool operator==(const Launch&) const = default;
};

inline constexpr char afterPIDArgument[] = "-TarnixAfterPID";

// The process the launch arguments say is ending: the decimal after the
// first "-TarnixAfterPID", a signed 32-bit number with an optional sign.
std::optional<std::int32_t> previousInstance(const QStringList& arguments);

// Whether the process runs, whoever's it is.
bool isRunning(std::int32_t pid);

// Calls done once that process has ended or 20 seconds have passed,
// polling every 0.1 s while the event loop runs; at once when the arguments
// name none. Nothing is called once the context has gone.
void waitForPreviousInstance(const QStringList& arguments, QObject& context, std::function<void()> done);

// Whether this process holds the studio records: takes the lock that one
// copy of Tarnix holds from before it resolves its studio until it ends,
// unless another copy holds it. A lock of the system's on a file in the
// user's runtime folder (this computer's and this user's, as the hand-over
// is), freed however the process ends; true once held, and true
// when no lock can be had at all (a folder that cannot be written), where
// the launch goes on as it always did.
bool holdStudio();
// Lets another copy hold the studio, once this one's studio is closed, as
// the end of this process does.
void letGoOfStudio();
// The process that holds the studio (holdStudio), as the system's list of
// locks names it; nothing when none holds it or the list does not say.
std::optional<std::int32_t> studioHolder();

// The launch's choice once the previous instance has gone: the remembered
// package, after applying a scheduled move, else the default studio. A
// move a kill cut short is first finished or undone, and an undone one is
// made again; the launch's note says which. A move that holds takes the
// studio's old place out of the recent list and removes its package when
// nothing is left in it, at the next launch when a kill came first; the
// move's record stays until the records name where the studio ended.
// Moves, finished, undone or new, are made only while this process holds
// the studio: beside a copy that holds it, the remembered studio opens as
// it is. Throws Missing when the remembered package is gone, or holds no
// database and the user did not choose it this time; the package, recent
// and move records stay as they were. The default studio is never missing:
// it is made again wherever a first launch stopped.
Launch resolvePackage(const StudioLocation::MoveOperations& operations = StudioLocation::fileSystemOperations());

// Both of the above, with the process's own arguments; failed gets Missing.
void resolveForLaunch(QObject& context, std::function<void(Launch)> done,
                      std::function<void(std::exception_ptr)> failed);

// The database the launch opened now exists: a first launch remembers its
// studio, and the user's choice of it has been made good.
void opened(const std::filesystem::path& database);

std::optional<std::filesystem::path> rememberedPackage();
// The folder a scheduled move goes to; the record stays until the move has
// held or failed.
std::optional<std::filesystem::path> pendingMove();
// Opens the package at the next launch and puts it first among the recent.
void remember(const std::filesystem::path& package);
// Remembers a package the user chose (made with New Studio, picked in a
// panel, handed over as a document): the next launch opens it even when it
// holds no database yet, and makes one. Any other package without one is
// missing at launch.
void choose(const std::filesystem::path& package);
void scheduleMove(const std::filesystem::path& folder);
// The window has said the launch's MoveNote: later launches say it no more.
void moveNoteSaid();

// Throws StudioLocation::Refusal (on a network drive, name taken) or the
// error of creating the folder; nothing is recorded.
std::filesystem::path prepareNewStudio(const std::string& name, const std::filesystem::path& folder);

// The studio's name a save panel's chosen path gives: its last component
// without a ".tarnixstudio" extension only, so "Smith Wedding 2.0" stays
// whole.
std::string newStudioName(const std::filesystem::path& chosen);

// Whether the folder lies on a volume known not to be local; none when the
// mounts cannot tell.
std::optional<bool> onNetworkVolume(const std::filesystem::path& folder);

// The mounts the network checks read: the computer's own but in tests,
// which put a fixed table in its place and clear it.
std::shared_ptr<const VolumeSource>& volumeSource();

// Starts this program again with the arguments that make it wait for this
// process, then quits through the event loop so that the termination runs.
void relaunch();
// What relaunch does instead while set: tests and hosts that must not quit.
std::function<void()>& relaunchHook();

// The recent list's locations in stored order; entries without a path are
// skipped, and no entry is checked on disk.
std::vector<std::filesystem::path> recentStudios();
// The stored record of the first recent entry with that path.
std::optional<QVariantMap> recentEntry(const std::filesystem::path& package);
// Makes the studio the one opened next, with its recent record unchanged
// when it has one, and relaunches.
void switchTo(const std::filesystem::path& package);

// The name of the removable drive the location lies on, none on this
// computer's own disk.
std::optional<std::string> driveName(const std::filesystem::path& location);

// "Today 09:41", "Yesterday 18:05", "Mar 3", or "Mar 3 2023" in another year.
QString dateText(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

// The package's own name: its last component without the extension.
std::string studioNameOf(const std::filesystem::path& package);
// Without "." or ".." components and without a trailing separator, so that
// two spellings of one folder compare equal.
std::filesystem::path standardized(const std::filesystem::path& location);

} // namespace StudioFiles

} // namespace tarnix
