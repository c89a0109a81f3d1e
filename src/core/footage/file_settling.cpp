#include "core/footage/file_settling.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>

#include "core/footage/clip_access.h"
#include "core/footage/footage_state.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "media/whole_file.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"

namespace tarnix {

std::optional<FileStamp> fileStampOf(const std::filesystem::path& file) noexcept {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::int64_t>(status.st_size),
                     static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9};
}

namespace {

constexpr std::size_t fingerprintBlock = 64 * 1024;

// FNV-1a, 64 bits: nobody gains by making two takes alike, so a plain hash
// tells them apart.
void fold(std::uint64_t& hash, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
}

// The bytes at `offset`, as many as there are up to `count`; nothing when
// reading fails.
std::optional<std::size_t> readAt(int fd, unsigned char* into, std::size_t count, off_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, into + done, count - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace

std::function<void(const std::filesystem::path&)>& fingerprintReadWatch() {
    static std::function<void(const std::filesystem::path&)> watch;
    return watch;
}

std::optional<std::string> fileFingerprintOf(const std::filesystem::path& file) {
    if (const auto& watch = fingerprintReadWatch()) watch(file);
    // Opened without waiting: a named pipe in a clip's place must not hold
    // a look.
    std::optional<OpenedFile> opened;
    try {
        opened.emplace(file);
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(opened->size());
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    std::array<unsigned char, 8> sizeBytes{};
    for (std::size_t i = 0; i < sizeBytes.size(); ++i) sizeBytes[i] = static_cast<unsigned char>(size >> (8 * i));
    fold(hash, sizeBytes.data(), sizeBytes.size());
    const std::uint64_t last = size > fingerprintBlock ? size - fingerprintBlock : 0;
    std::vector<unsigned char> buffer(fingerprintBlock);
    for (const std::uint64_t offset : {std::uint64_t{0}, last / 2, last}) {
        const std::optional<std::size_t> read =
            readAt(opened->descriptor(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (!read) return std::nullopt;
        fold(hash, buffer.data(), *read);
    }
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text.data());
}

namespace {

using Seen = std::vector<SeenFile>;

// How often clips whose files changed while they were held look whether
// they are free: a sync pass or a stage lets go within moments, another
// process perhaps only after a long clip.
constexpr auto heldPoll = std::chrono::milliseconds(500);

// The file at `file`, the clip's, as it is now, its fingerprint read where
// the clip's row as it is now needs one; nothing when it is gone or out of
// reach, or when its fingerprint cannot be read where it is needed, so
// that what is handed on never waits for a read on the main thread.
std::optional<SeenFile> seenAt(StudioStore& store, ClipID clip, const std::filesystem::path& file) {
    const std::optional<FileStamp> stamp = fileStampOf(file);
    if (!stamp) return std::nullopt;
    SeenFile seen{clip, file, *stamp, std::nullopt};
    // Read also where the clip only gains one: a studio from before
    // fingerprints gains them all at its first launch.
    if (const std::optional<KeptFile> kept = keptFile(store, clip); kept && needsFingerprint(*kept, *stamp)) {
        seen.fingerprint = fileFingerprintOf(file);
        if (!seen.fingerprint) return std::nullopt;
    }
    return seen;
}

std::optional<SeenFile> seenFile(StudioStore& store, ClipAccess& access, const Clip& clip) {
    const ClipAccess::Scoped opened = access.open(clip);
    std::optional<SeenFile> seen = seenAt(store, clip.id, opened.url);
    opened.stop();
    return seen;
}

// Where every look off the main thread hands what it saw.
void reindexSeen(Studio& studio, std::future<Seen> outcome) {
    dropFailure("index again the clips whose files changed", [&] { reindexChanged(studio, outcome.get()); });
}

// The clips were held when their files were found changed: once no one
// holds them, their files are looked at again and compared anew, so that
// a change seen during a sync pass or another stage is not lost.
void reindexOnceFree(Studio& studio, std::vector<ClipID> held) {
    inBackground(
        studio,
        [store = studio.store, access = studio.access, held = std::move(held)](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            while (!stop.stop_requested() && !heldClips(*store, held, Date::now()).empty()) {
                std::unique_lock lock(mutex);
                wake.wait_for(lock, stop, heldPoll, [] { return false; });
            }
            Seen seen;
            for (const ClipID id : held) {
                if (stop.stop_requested()) return Seen{};
                if (const std::optional<Clip> row = clip(*store, id))
                    if (std::optional<SeenFile> file = seenFile(*store, *access, *row))
                        seen.push_back(std::move(*file));
            }
            return seen;
        },
        reindexSeen);
}

// The files seen without the fingerprints their comparison needs: read off
// the main thread, where a folder added again or a relink of thousands of
// clips costs seconds, and compared back on it with the clips' rows as
// they are then.
void compareOnceRead(Studio& studio, Seen unread) {
    inBackground(
        studio,
        [store = studio.store, unread = std::move(unread)](std::stop_token stop) {
            Seen seen;
            for (const SeenFile& file : unread) {
                if (stop.stop_requested()) return Seen{};
                if (std::optional<SeenFile> now = seenAt(*store, file.clip, file.file)) seen.push_back(std::move(*now));
            }
            return seen;
        },
        reindexSeen);
}

} // namespace

std::int64_t reindexChanged(Studio& studio, std::vector<SeenFile> seen) {
    if (seen.empty()) return 0;
    StudioStore& store = *studio.store;
    std::vector<ClipID> queued;
    std::vector<ClipID> held;
    Seen unread;
    std::int64_t marked = 0;
    // One transaction: a commit per clip holds the main thread a third of
    // a second when a relaunch finds the times of thousands of files moved.
    // None where nothing is written, as at most launches: it would wait for
    // another indexing process's writes to say nothing changed. Each clip is
    // decided by its row as it is read here, whatever a look off the main
    // thread found of it before.
    const bool writes = std::any_of(seen.begin(), seen.end(), [&](const SeenFile& file) {
        const std::optional<KeptFile> kept = keptFile(store, file.clip);
        const FileLook look = kept ? lookAt(*kept, file.stamp, file.fingerprint) : FileLook::unchanged;
        return look == FileLook::restamped || look == FileLook::changed;
    });
    const auto decide = [&] {
        for (SeenFile& file : seen) {
            const std::optional<KeptFile> kept = keptFile(store, file.clip);
            if (!kept) continue;
            switch (lookAt(*kept, file.stamp, file.fingerprint)) {
            case FileLook::unchanged:
                continue;
            case FileLook::undecided:
                unread.push_back(std::move(file));
                continue;
            case FileLook::restamped:
                setFileStamp(store, file.clip, file.stamp, file.fingerprint ? file.fingerprint : kept->fingerprint);
                continue;
            case FileLook::changed:
                break;
            }
            // Shots detected anew would drop what the user made on the old
            // ones: only the user's own reindex may.
            if (holdsUserWork(store, file.clip)) {
                if (!kept->changed) {
                    markFileChanged(store, file.clip);
                    ++marked;
                }
                continue;
            }
            // Its stamp stays as it was, so that the look once it is free
            // still finds the change.
            if (!resetForReindex(store, file.clip, Date::now(), ReadAgain::replaced)) {
                held.push_back(file.clip);
                continue;
            }
            // The old content's fingerprint stays until the new shots are
            // written: should the user's work keep the old shots meanwhile,
            // later looks still compare with what they were cut from.
            setFileStamp(store, file.clip, file.stamp, kept->fingerprint);
            queued.push_back(file.clip);
        }
    };
    if (writes)
        store.transaction(decide);
    else
        decide();
    if (marked > 0)
        studio.log.notice("the files of " + std::to_string(marked) +
                          " clips changed since they were indexed; they keep the work on their shots until reindexed");
    if (!held.empty()) {
        studio.log.notice("the files of " + std::to_string(held.size()) +
                          " clips changed while they were worked on; they are indexed again once free");
        reindexOnceFree(studio, std::move(held));
    }
    if (!unread.empty()) compareOnceRead(studio, std::move(unread));
    if (queued.empty()) return 0;
    studio.footage.enqueue(studio, queued, false);
    studio.log.notice("the files of " + std::to_string(queued.size()) + " clips changed; they are indexed again");
    return static_cast<std::int64_t>(queued.size());
}

void lookForChangedFiles(Studio& studio) {
    inBackground(
        studio,
        [store = studio.store, access = studio.access](std::stop_token stop) {
            Seen seen;
            for (const Project& project : projects(*store))
                for (const Clip& clip : clipsIn(*store, project.id)) {
                    if (stop.stop_requested()) return seen;
                    if (std::optional<SeenFile> file = seenFile(*store, *access, clip))
                        seen.push_back(std::move(*file));
                }
            return seen;
        },
        reindexSeen);
}

} // namespace tarnix
