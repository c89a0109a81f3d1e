/*
 * Runs a background thread that takes queued projects one at a time and hands each to pass, and
 * turns a clip's offline audio into samples at the rate the measuring uses. enqueue starts the
 * thread when none is running; the thread ends itself once the queue is empty, so a later enqueue
 * starts a new one. The queue and the two flags are shared under mutex_, which drain releases
 * before it asks busy_ and before it begins a pass.
 */
#include "core/sync/sync_stage.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <utility>

#include "core/indexing/progress.h"
#include "core/sync/timecode_sync.h"
#include "domain/base/random_uuid.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

constexpr double timecodeTolerance = 2; // seconds
constexpr double recordingTolerance = 900; // seconds

std::string lowercase(std::string text) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char may hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A folder of this call's own under the temporary folder, so that no other
// user of the folder can place or swap the converted file; it goes with
// everything in it when the call ends, whichever way it ends.
class PrivateFolder {
public:
    PrivateFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnix-audio-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in place, so it needs the string's own
        // writable buffer, and path_ can be set only afterwards.
        if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would name the same folder, and whichever of the two ended first would delete it
    // under the other.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Removes the converted file on every path out of the call.
struct RemovedAfter {
    std::filesystem::path file;
    ~RemovedAfter() {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
};

} // namespace

void SampleCache::insert(ClipID clip, const std::vector<float>& samples) {
    const auto n = static_cast<std::int64_t>(samples.size());
    // Checked before evicting, since otherwise one oversized clip would empty the whole cache and
    // still not fit.
    if (n > budget) return;
    // With a budget of 96,000,000 and 90,000,000 used, inserting 10,000,000 samples evicts from
    // the front until at most 86,000,000 are left.
    while (used + n > budget && !order.empty()) {
        const auto oldest = entries.find(order.front());
        if (oldest != entries.end()) {
            used -= static_cast<std::int64_t>(oldest->second.size());
            entries.erase(oldest);
        }
        order.erase(order.begin());
    }
    entries[clip] = samples;
    order.push_back(clip);
    used += n;
}

SyncStage::SyncStage(std::shared_ptr<StudioStore> store, std::shared_ptr<const MediaSource> media, ProxyLayout proxy,
                     std::function<bool()> busy, std::chrono::milliseconds idleCheck)
    : store(std::move(store)), media(std::move(media)),
      proxy(std::move(proxy)), me{randomUUID(LetterCase::upper), static_cast<std::int32_t>(::getpid())},
      busy_(std::move(busy)), idleCheck_(idleCheck) {}

SyncStage::~SyncStage() {
    if (drainer_.joinable()) {
        // The stop request also cuts short the idle wait in drain, so the join waits for a pass
        // under way but not for the rest of idleCheck_. Projects still queued are dropped.
        drainer_.request_stop();
        drainer_.join();
    }
}

SyncStage::Snapshot SyncStage::snapshot() {
    std::lock_guard lock(mutex_);
    return {queue_, running_, passing_};
}

bool SyncStage::isIdle() {
    std::lock_guard lock(mutex_);
    // running_ stays true until drain finds the queue empty or is stopped, which covers the moment
    // when the last project has left the queue and its pass has not begun.
    return queue_.empty() && !running_ && !passing_;
}

void SyncStage::enqueue(const std::vector<ProjectID>& projects) {
    std::lock_guard lock(mutex_);
    for (ProjectID project : projects)
        if (std::find(queue_.begin(), queue_.end(), project) == queue_.end()) queue_.push_back(project);
    if (running_ || queue_.empty()) return;
    running_ = true;
    // The thread before has set running_ false and is about to return, so
    // joining it waits no longer than that.
    if (drainer_.joinable()) drainer_.join();
    // Joining under mutex_ cannot deadlock: running_ is seen false only after the old thread has
    // released the lock, and it does not take it again.
    drainer_ = std::jthread([this](std::stop_token stop) { drain(stop); });
}

void SyncStage::drain(std::stop_token stop) {
    for (;;) {
        std::optional<ProjectID> next;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() || stop.stop_requested()) {
                running_ = false;
                return;
            }
            // Only noted here, not removed, so that a project held back by a busy indexer still
            // shows in the snapshot and is not queued twice.
            next = queue_.front();
        }
        if (busy_ && busy_()) {
            std::unique_lock lock(mutex_);
            // The predicate is always false, so a notification meant for another waiter does not
            // end the wait; only the timeout or a stop request does.
            wake_.wait_for(lock, stop, idleCheck_, [] { return false; });
            continue;
        }
        {
            // enqueue only appends, so the project noted is still first.
            std::lock_guard lock(mutex_);
            // Removed before its pass rather than after, so that a project enqueued while its pass
            // runs is queued again.
            queue_.erase(queue_.begin());
        }
        try {
            pass(*next);
        } catch (...) {
            // A failed background pass is not retried; its clips stay
            // pending until their project is queued again.
        }
    }
}

std::optional<std::vector<float>> SyncStage::audio(const Clip& clip) const {
    const std::optional<std::filesystem::path> offline = proxy.existingAudio(clip.id);
    if (!offline) return std::nullopt;
    if (lowercase(offline->extension().string()) == ".caf") return resample(PCMAudio::read(*offline));

    const PrivateFolder folder;
    // Declared after folder and so destroyed before it: the file goes first, then the folder. Both
    // outlive the read in the return statement.
    const RemovedAfter converted{
        folder.path() / ("tarnix-sync-" + std::to_string(clip.id.raw) + "-" + randomUUID(LetterCase::upper) + ".caf")};
    if (!media->extractAudio(*offline, converted.file)) return std::nullopt;
    return resample(PCMAudio::read(converted.file));
}

std::vector<float> SyncStage::resample(const PCMAudio& audio) {
    if (audio.sampleRate == AudioSync::sampleRate || audio.sampleRate < 1) return audio.samples;
    const std::vector<float>& input = audio.samples;
    if (input.empty()) return {};
    const double ratio = static_cast<double>(audio.sampleRate) / static_cast<double>(AudioSync::sampleRate);
    // The count is rounded down: 10 samples at 48 kHz have a ratio of 3 and give 3 samples, taken
    // from positions 0, 3 and 6.
    const auto count = static_cast<std::size_t>(static_cast<double>(input.size()) / ratio);
    std::vector<float> output(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double position = ratio * static_cast<double>(i);
        auto k = static_cast<std::size_t>(position);
        if (k + 1 < input.size()) {
            // At 44.1 kHz the ratio is 2.75625, so output 1 is 0.24375 of input 2 plus 0.75625 of
            // input 3.
            const auto f = static_cast<float>(position - static_cast<double>(k));
            output[i] = (1 - f) * input[k] + f * input[k + 1];
        } else {
            // Reached when raising the rate: 4 samples at 8 kHz give 8, and the last falls at
            // position 3.5, past which there is no neighbour, so input 3 is repeated.
            output[i] = input[std::min(k, input.size() - 1)];
        }
    }
    return output;
}

std::optional<AudioSync::Prior> SyncStage::prior(ClipID a, ClipID b, const std::unordered_map<ClipID, Clip>& clips) {
    const auto clipA = clips.find(a);
    const auto clipB = clips.find(b);
    if (clipA == clips.end() || clipB == clips.end()) return std::nullopt;
    // Timecode is tried first for its far narrower tolerance; clocks that do not compare fall
    // through to the dates. Dates of 1000 for a and 1060 for b give an expected offset of 60,
    // positive because b starts later.
    if (clipA->second.timecode && clipB->second.timecode)
        if (const std::optional<double> apart = TimecodeSync::offset(*clipA->second.timecode, *clipB->second.timecode))
            return AudioSync::Prior{*apart, timecodeTolerance};
    if (clipA->second.recordedAt && clipB->second.recordedAt)
        return AudioSync::Prior{clipB->second.recordedAt->secondsSince1970 - clipA->second.recordedAt->secondsSince1970,
                                recordingTolerance};
    return std::nullopt;
}

std::function<bool()> busyWhileIndexing(Indexer& indexer) {
    // The indexer is captured by reference, so it must outlive the returned function and any stage
    // that holds it.
    return [&indexer] { return !isIdle(indexer); };
}

} // namespace tarnix
