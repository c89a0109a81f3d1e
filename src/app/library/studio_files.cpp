#include "app/library/studio_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <signal.h>
#include <sstream>
#include <system_error>
#include <utility>

#include "app/kit/detached_process.h"
#include "app/kit/library_readings.h"
#include "app/kit/user_defaults.h"
#include "core/studio/studio_location.h"
#include "core/studio/user_message.h"
#include "core/studio/volume_identity.h"
#include "domain/base/log.h"

namespace tarnix {
namespace StudioFiles {

namespace fs = std::filesystem;

namespace {

constexpr char packageKey[] = "studioPackage";
constexpr char recentKey[] = "recentStudios";
constexpr char moveKey[] = "studioMoveTo";
constexpr char chosenKey[] = "chosenStudio";
// The old place of a studio that has moved, until its emptied package has
// gone.
constexpr char movedFromKey[] = "studioMovedFrom";
// What a launch made of a move cut short, until the window has said it: a
// launch ended before then leaves it to the next.
constexpr char moveNoteKey[] = "studioMoveNote";
constexpr char messageKey[] = "message";
constexpr char informativeKey[] = "informative";
constexpr char pathKey[] = "path";
// A move under way: the package it moves and its staging folder.
constexpr char fromKey[] = "from";
constexpr char stagingKey[] = "staging";
constexpr int recentLimit = 8;
constexpr char databaseName[] = "Studio.sqlite";

std::string missingSentence(const std::string& name, const std::optional<std::string>& drive) {
    return drive ? name + " is on " + *drive + ", which isn't connected." : name + " isn't where it was.";
}

std::optional<fs::path> pathOf(const QVariant& record, const char* key = pathKey) {
    if (record.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariant path = record.toMap().value(key);
    if (path.typeId() != QMetaType::QString) return std::nullopt;
    return fs::path(path.toString().toStdString());
}

QVariantMap entryFor(const fs::path& location) {
    // There are no security-scoped bookmarks here: a record is its path.
    return {{pathKey, QString::fromStdString(location.string())}};
}

// Anything but a list of maps is no list at all.
QVariantList recentRecords() {
    const QVariant stored = userDefaults()->value(recentKey);
    if (stored.typeId() != QMetaType::QVariantList) return {};
    QVariantList records = stored.toList();
    for (const QVariant& record : records)
        if (record.typeId() != QMetaType::QVariantMap) return {};
    return records;
}

bool existsQuietly(const fs::path& location) {
    std::error_code error;
    return fs::symlink_status(location, error).type() != fs::file_type::not_found && !error;
}

// The recent list without the packages, however their paths were spelled.
QVariantList recentWithout(const std::vector<fs::path>& packages) {
    QVariantList recent = recentRecords();
    recent.removeIf([&](const QVariant& record) {
        const std::optional<fs::path> path = pathOf(record);
        return path && std::any_of(packages.begin(), packages.end(), [&](const fs::path& package) {
                   return standardized(*path) == standardized(package);
               });
    });
    return recent;
}

// Puts the package first in the recent list, in place of the one it
// replaces when it has moved, and makes it the one opened next, in the
// given write.
void remember(QSettings& defaults, const fs::path& package, const std::optional<fs::path>& replaced = std::nullopt) {
    const QVariantMap entry = entryFor(package);
    std::vector<fs::path> dropped{package};
    if (replaced) dropped.push_back(*replaced);
    QVariantList recent = recentWithout(dropped);
    recent.prepend(entry);
    if (recent.size() > recentLimit) recent.resize(recentLimit);
    defaults.setValue(packageKey, entry);
    defaults.setValue(recentKey, recent);
}

// Whether the user chose the package this time: its database is made at
// launch.
bool chosen(const fs::path& package) {
    const std::optional<fs::path> choice = pathOf(userDefaults()->value(chosenKey));
    return choice && standardized(*choice) == standardized(package);
}

fs::path defaultPackage() { return StudioLocation::defaultStudio().parent_path(); }

struct PendingMove {
    fs::path folder;
    // Set once the move has begun: what it moves and where it stages it.
    std::optional<fs::path> from;
    std::optional<fs::path> staging;
};

std::optional<PendingMove> readPendingMove() {
    const QVariant record = userDefaults()->value(moveKey);
    const std::optional<fs::path> folder = pathOf(record);
    if (!folder) return std::nullopt;
    return PendingMove{*folder, pathOf(record, fromKey), pathOf(record, stagingKey)};
}

// The old place is no studio any more: left as an empty package, it would
// be opened as a new one. Only an emptied folder goes: whatever the move
// did not carry stays with it. A link is left alone.
void removeEmptiedPackage(const fs::path& from) {
    std::error_code kept;
    if (fs::is_directory(fs::symlink_status(from, kept))) fs::remove(from, kept);
}

// The studio ended at the move's destination: one write, so that a kill
// leaves either the move's record or the records that name the new place
// and the old one still to go. Offered in the recent list, the old place
// would be opened as a new studio.
void settleMove(const fs::path& from, const fs::path& to) {
    {
        const std::unique_ptr<QSettings> defaults = userDefaults();
        remember(*defaults, to, from);
        defaults->remove(moveKey);
        defaults->setValue(movedFromKey, entryFor(from));
    }
    removeEmptiedPackage(from);
    userDefaults()->remove(movedFromKey);
}

// What a kill between a move's last record and the removal of the old
// package left.
void removeLeftPackage() {
    const std::optional<fs::path> from = pathOf(userDefaults()->value(movedFromKey));
    if (!from) return;
    removeEmptiedPackage(*from);
    userDefaults()->remove(movedFromKey);
}

enum class Resumed { none, finished, undone };

// A move a kill cut short, made whole before anything is opened: finished
// when its copy had taken the package's place, else undone, its record
// then kept without the staging so that the move is made again. A staging
// folder that could not be emptied keeps the record as it is, and the
// move is neither finished nor undone.
Resumed resumeCutShortMove(const StudioLocation::MoveOperations& operations) {
    const std::optional<PendingMove> pending = readPendingMove();
    if (!pending || !pending->from || !pending->staging) return Resumed::none;
    const fs::path target = pending->folder / standardized(*pending->from).filename();
    if (StudioLocation::resumeMove(*pending->from / databaseName, target, *pending->staging, operations)) {
        settleMove(*pending->from, target);
        return Resumed::finished;
    }
    if (existsQuietly(*pending->staging)) return Resumed::none;
    userDefaults()->setValue(moveKey, entryFor(pending->folder));
    return Resumed::undone;
}

// What the window says of a move cut short that the launch made whole: an
// undone one that was made again ended where it was going.
std::optional<MoveNote> noteOn(Resumed resumed, const std::optional<PendingMove>& pending, const Launch& launch) {
    if (resumed == Resumed::none || !pending || !pending->from) return std::nullopt;
    const std::string moving =
        studioNameOf(*pending->from) + " to " + standardized(pending->folder).filename().string();
    if (resumed == Resumed::finished)
        return MoveNote{"Tarnix finished moving " + moving + ".",
                        "Tarnix stopped before the move was done; it finished the move as it opened again."};
    if (launch.sentence) return std::nullopt;
    return MoveNote{"Tarnix moved " + moving + " again.",
                    "Tarnix stopped before the move was done; the move was undone and made again from the start."};
}

void keepNote(const MoveNote& note) {
    userDefaults()->setValue(moveNoteKey, QVariantMap{{messageKey, QString::fromStdString(note.message)},
                                                      {informativeKey, QString::fromStdString(note.informative)}});
}

std::optional<MoveNote> keptNote() {
    const QVariantMap record = userDefaults()->value(moveNoteKey).toMap();
    const QString message = record.value(messageKey).toString();
    if (message.isEmpty()) return std::nullopt;
    return MoveNote{message.toStdString(), record.value(informativeKey).toString().toStdString()};
}

// Applies a scheduled move to the package's database. It is tried once: a
// move that fails is rolled back and its record goes.
Launch openWithPendingMove(const fs::path& package, const StudioLocation::MoveOperations& operations) {
    const fs::path database = package / databaseName;
    const std::optional<PendingMove> pending = readPendingMove();
    // One cut short that could not be made whole is left as it is.
    if (!pending || pending->staging) return {database, std::nullopt};
    StudioLocation::MoveOperations recorded = operations;
    recorded.staging = [&](const fs::path& staging) {
        QVariantMap record = entryFor(pending->folder);
        record.insert(fromKey, QString::fromStdString(package.string()));
        record.insert(stagingKey, QString::fromStdString(staging.string()));
        userDefaults()->setValue(moveKey, record);
        if (operations.staging) operations.staging(staging);
    };
    try {
        const fs::path moved =
            StudioLocation::move(database, pending->folder / standardized(package).filename(), recorded);
        settleMove(package, moved.parent_path());
        return {moved, std::nullopt};
    } catch (...) {
        userDefaults()->remove(moveKey);
        return {database, userMessage(std::current_exception())};
    }
}

const Logger& filesLog() {
    static const Logger log("launch", "com.tarnix.Tarnix");
    return log;
}

} // namespace

bool isRunning(std::int32_t pid) {
    if (pid <= 0) return false;
    // Signal 0 only asks; a process of another user still answers EPERM.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

namespace {

// The lock this process holds, kept open: a second open of the file would
// be refused by this process's own lock.
std::string heldAt;
int held = -1;

// In the user's runtime folder, beside the hand-over's socket: each
// computer's own, where the user defaults may lie in a home folder that
// several computers share, and a copy on one must not hold up another's.
std::string studioLock() {
    return (fs::path(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString()) /
            "tarnix-studio.lock")
        .string();
}

} // namespace

bool holdStudio() {
    const std::string lock = studioLock();
    if (held >= 0 && heldAt == lock) return true;
    std::error_code unmade;
    fs::create_directories(fs::path(lock).parent_path(), unmade);
    // Closed on exec, so that a copy started in this one's place does not
    // hold it in this one's name.
    const int file = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) {
        filesLog().error("cannot tell whether another copy of Tarnix holds the studio: " +
                         std::generic_category().message(errno));
        return true;
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const int refused = errno;
        ::close(file);
        if (refused == EWOULDBLOCK) return false;
        filesLog().error("cannot tell whether another copy of Tarnix holds the studio: " +
                         std::generic_category().message(refused));
        return true;
    }
    // Only tests, each in a home of its own, hold a second place's.
    if (held >= 0) ::close(held);
    held = file;
    heldAt = lock;
    return true;
}

void letGoOfStudio() {
    if (held < 0) return;
    ::close(std::exchange(held, -1));
    heldAt.clear();
}

std::optional<std::int32_t> studioHolder() {
    struct stat lock {};
    if (::stat(studioLock().c_str(), &lock) != 0) return std::nullopt;
    // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF", the
    // device's numbers in hex; a waiter's line has "->" after the number.
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(lock.st_dev), ::minor(lock.st_dev),
                  static_cast<unsigned long long>(lock.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, where;
        std::int32_t pid = 0;
        if (fields >> number >> kind >> mode >> access >> pid >> where && kind == "FLOCK" && where == file && pid > 0)
            return pid;
    }
    return std::nullopt;
}

Missing::Missing(std::string name, std::optional<std::string> drive)
    : Error(missingSentence(name, drive)), name_(std::move(name)), drive_(std::move(drive)) {}

std::optional<std::int32_t> previousInstance(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(afterPIDArgument);
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    const QString& text = arguments[at + 1];
    // Digits only after the sign: toInt alone would take spaces.
    const qsizetype digits = text.startsWith('+') || text.startsWith('-') ? 1 : 0;
    if (text.size() == digits) return std::nullopt;
    for (qsizetype i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    bool number = false;
    const int pid = text.toInt(&number, 10);
    if (!number) return std::nullopt;
    return pid;
}

void waitForPreviousInstance(const QStringList& arguments, QObject& context, std::function<void()> done) {
    const std::optional<std::int32_t> pid = previousInstance(arguments);
    if (!pid) return done();
    const auto deadline = std::chrono::system_clock::now() + std::chrono::seconds(20);
    auto* poll = new QTimer(&context);
    poll->setTimerType(Qt::PreciseTimer);
    poll->setInterval(100);
    const auto check = [poll, pid = *pid, deadline, done = std::move(done)] {
        if (std::chrono::system_clock::now() < deadline && isRunning(pid)) return;
        poll->stop();
        poll->deleteLater();
        done();
    };
    QObject::connect(poll, &QTimer::timeout, &context, check);
    poll->start();
}

Launch resolvePackage(const StudioLocation::MoveOperations& operations) {
    // Another copy holding the studio may be moving it this very moment:
    // its record is no kill's to make whole, and its files not this one's
    // to move.
    const bool alone = holdStudio();
    const std::optional<PendingMove> pending = alone ? readPendingMove() : std::nullopt;
    if (alone) removeLeftPackage();
    const Resumed resumed = alone ? resumeCutShortMove(operations) : Resumed::none;
    const auto open = [&](const fs::path& package) {
        if (!alone) return Launch{package / databaseName, std::nullopt};
        Launch launch = openWithPendingMove(package, operations);
        launch.resumed = noteOn(resumed, pending, launch);
        if (launch.resumed)
            keepNote(*launch.resumed);
        else
            launch.resumed = keptNote();
        return launch;
    };
    if (const std::optional<fs::path> package = rememberedPackage()) {
        if (standardized(*package) != standardized(defaultPackage())) {
            if (!existsQuietly(*package)) throw Missing(studioNameOf(*package), driveName(*package));
            // Opening a package without its database would make a new, empty
            // studio where the user had an existing one (a studio's old place
            // after a move, say); only the user's choice asks for that.
            if (!existsQuietly(*package / databaseName) && !chosen(*package))
                throw Missing(studioNameOf(*package), std::nullopt);
        }
        return open(*package);
    }
    // Remembered once its database exists (opened), so that a first launch
    // cut short leaves nothing remembered that is not there.
    return open(defaultPackage());
}

void resolveForLaunch(QObject& context, std::function<void(Launch)> done,
                      std::function<void(std::exception_ptr)> failed) {
    waitForPreviousInstance(QCoreApplication::arguments(), context,
                            [done = std::move(done), failed = std::move(failed)] {
                                std::optional<Launch> launch;
                                try {
                                    launch = resolvePackage();
                                } catch (...) {
                                    return failed(std::current_exception());
                                }
                                done(std::move(*launch));
                            });
}

std::optional<fs::path> rememberedPackage() { return pathOf(userDefaults()->value(packageKey)); }

void opened(const fs::path& database) {
    const fs::path package = database.parent_path();
    if (package.extension() != ".tarnixstudio") return;
    if (!rememberedPackage()) remember(package);
    // Only now: a launch cut short before the database was made opens the
    // choice again.
    if (chosen(package)) userDefaults()->remove(chosenKey);
}

std::optional<fs::path> pendingMove() { return pathOf(userDefaults()->value(moveKey)); }

void remember(const fs::path& package) { remember(*userDefaults(), package); }

void choose(const fs::path& package) {
    const std::unique_ptr<QSettings> defaults = userDefaults();
    remember(*defaults, package);
    defaults->setValue(chosenKey, entryFor(package));
}

void scheduleMove(const fs::path& folder) { userDefaults()->setValue(moveKey, entryFor(folder)); }

void moveNoteSaid() { userDefaults()->remove(moveNoteKey); }

std::shared_ptr<const VolumeSource>& volumeSource() {
    static std::shared_ptr<const VolumeSource> source;
    return source;
}

namespace {

std::vector<MountedVolume> mountedNow() {
    if (const std::shared_ptr<const VolumeSource> source = volumeSource()) return source->volumes();
    return SystemVolumes().volumes();
}

} // namespace

std::optional<bool> onNetworkVolume(const fs::path& folder) {
    return emptyOnFailure([&] { return std::optional(isExternalVolume(mountedNow(), folder)); });
}

std::string newStudioName(const fs::path& chosen) {
    const fs::path name = standardized(chosen).filename();
    return name.extension() == ".tarnixstudio" ? name.stem().string() : name.string();
}

fs::path prepareNewStudio(const std::string& name, const fs::path& folder) {
    const fs::path package = StudioLocation::packageURL(name, folder);
    if (isExternalVolume(mountedNow(), folder)) throw StudioLocation::Refusal::network();
    if (existsQuietly(package)) throw StudioLocation::Refusal::exists(studioNameOf(package));
    fs::create_directories(package);
    return package;
}

std::function<void()>& relaunchHook() {
    static std::function<void()> hook;
    return hook;
}

void relaunch() {
    if (relaunchHook()) return relaunchHook()();
    startDetached(QCoreApplication::applicationFilePath(),
                  {afterPIDArgument, QString::number(QCoreApplication::applicationPid())});
    // Whether the new process started or not, this one ends.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

std::vector<fs::path> recentStudios() {
    std::vector<fs::path> studios;
    for (const QVariant& record : recentRecords())
        if (std::optional<fs::path> path = pathOf(record)) studios.push_back(std::move(*path));
    return studios;
}

std::optional<QVariantMap> recentEntry(const fs::path& package) {
    for (const QVariant& record : recentRecords())
        if (pathOf(record) == package) return record.toMap();
    return std::nullopt;
}

void switchTo(const fs::path& package) {
    if (const std::optional<QVariantMap> entry = recentEntry(package))
        userDefaults()->setValue(packageKey, *entry);
    else
        remember(package);
    relaunch();
}

std::optional<std::string> driveName(const fs::path& location) {
    const VolumeIdentity volume = fallbackVolumeIdentity(location);
    if (volume.mount == "/") return std::nullopt;
    return volume.name;
}

QString dateText(const QDateTime& date, const QDateTime& now) {
    const QLocale locale;
    const qint64 days = date.date().daysTo(now.date());
    if (days == 0) return locale.toString(date, "'Today' HH:mm");
    if (days == 1) return locale.toString(date, "'Yesterday' HH:mm");
    if (date.date().year() == now.date().year()) return locale.toString(date, "MMM d");
    return locale.toString(date, "MMM d yyyy");
}

std::string studioNameOf(const fs::path& package) { return standardized(package).stem().string(); }

fs::path standardized(const fs::path& location) {
    fs::path normal = location.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

} // namespace StudioFiles
} // namespace tarnix
