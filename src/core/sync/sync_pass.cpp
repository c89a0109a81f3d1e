#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/footage/clip_access.h"
#include "core/sync/sync_groups.h"
#include "core/sync/sync_stage.h"
#include "core/sync/timecode_sync.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/sync.h"
#include "store/usage.h"

namespace tarnix {

namespace {

constexpr double minimumConfidence = 0.4;

template <class T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

using Groups = std::vector<std::vector<ClipSync>>;

// The project's clips as a pass sorts them: those whose sound is to be
// fingerprinted, those without sound, and the rows a person set.
struct PassClips {
    std::vector<Clip> clips;
    std::unordered_map<ClipID, Clip> byID;
    std::vector<ClipSync> userRows;
    std::vector<Clip> candidates;
    std::vector<ClipID> noAudio;
};

PassClips passClips(StudioStore& store, ProjectID project) {
    PassClips sorted;
    sorted.clips = clipsIn(store, project);
    for (const Clip& clip : sorted.clips) sorted.byID.emplace(clip.id, clip);
    const std::unordered_map<ClipID, SyncState> states = syncStates(store, project);
    for (const ClipSync& row : syncsIn(store, project))
        if (row.assigned == ClipSync::Assigned::user) sorted.userRows.push_back(row);
    std::unordered_set<ClipID> userClips;
    for (const ClipSync& row : sorted.userRows) userClips.insert(row.clipID);

    for (const Clip& clip : sorted.clips) {
        const auto state = states.find(clip.id);
        // A person took this clip out of syncing.
        if (state != states.end() && state->second == SyncState::user && !userClips.contains(clip.id)) continue;
        if (!clip.hasAudio || clip.kind == MediaKind::photo) {
            sorted.noAudio.push_back(clip.id);
        } else if (clip.indexState == IndexState::indexed && clip.audioState == IndexState::indexed) {
            sorted.candidates.push_back(clip);
        }
    }
    return sorted;
}

// What listening gave: a fingerprint of every clip whose sound was read,
// the clips whose sound could not be, and the samples kept for measuring.
struct Heard {
    SampleCache cache;
    std::vector<std::pair<ClipID, AudioSync::Fingerprint>> prints;
    std::vector<ClipID> silent;
};

// A clip's sound under the clip's claim, noted as read from the read to the
// end of what is done with the samples, so that an end of the process
// meanwhile counts against that clip. A clip another process holds is read
// unclaimed, as its group waits anyway; one whose reads for syncing ended
// the process too often is not read.
class SoundRead {
public:
    SoundRead(const SyncStage& stage, const Clip& clip) : stage_(stage), clip_(clip) {
        dropFailure("claim a clip", [&] { claimed_ = claimClip(*stage.store, clip.id, stage.me, Date::now()); });
        try {
            note_.emplace(stage.access->read(clip, Reader::sync));
        } catch (const ReadSpent& spent) {
            stage.log.error(
                format("sync of clip %lld left out: %s", static_cast<long long>(clip.id.raw), spent.what()));
        }
    }
    ~SoundRead() {
        note_.reset();
        if (claimed_) dropFailure("release a claim", [&] { releaseClip(*stage_.store, clip_.id, stage_.me); });
    }
    SoundRead(const SoundRead&) = delete;
    SoundRead& operator=(const SoundRead&) = delete;

    // Nothing when the clip has no sound or it cannot be read.
    std::optional<std::vector<float>> samples() const {
        if (!note_) return std::nullopt;
        std::optional<std::vector<float>> read;
        dropFailure("read a clip's sound", [&] { read = stage_.audio(clip_); });
        return read;
    }

private:
    const SyncStage& stage_;
    const Clip& clip_;
    bool claimed_ = false;
    std::optional<ClipAccess::Scoped> note_;
};

Heard listen(const SyncStage& stage, const std::vector<Clip>& candidates) {
    Heard heard;
    for (const Clip& clip : candidates) {
        const SoundRead reading(stage, clip);
        const std::optional<std::vector<float>> samples = reading.samples();
        if (!samples) {
            heard.silent.push_back(clip.id);
            continue;
        }
        heard.prints.emplace_back(clip.id, AudioSync::fingerprint(*samples));
        heard.cache.insert(clip.id, *samples);
    }
    return heard;
}

// The pairs the fingerprints propose, worked out with every heard clip
// noted as read: an end of the process there counts against them.
std::vector<AudioSync::Pair> proposedPairs(const SyncStage& stage, const PassClips& sorted, const Heard& heard) {
    std::vector<ClipAccess::Scoped> notes;
    for (const auto& [clip, print] : heard.prints)
        if (const auto known = sorted.byID.find(clip); known != sorted.byID.end())
            dropFailure("note a read", [&] { notes.push_back(stage.access->read(known->second, Reader::sync)); });
    return AudioSync::coarsePairs(heard.prints,
                                  [&](ClipID a, ClipID b) { return SyncStage::prior(a, b, sorted.byID); });
}

// The offset of every pair the fingerprints propose, measured on the
// samples with both clips noted as read; counts the pairs measured and the
// confident ones.
std::vector<SyncEdge> measurePairs(const SyncStage& stage, const PassClips& sorted, Heard& heard, SyncPass& result) {
    const std::vector<AudioSync::Pair> found = proposedPairs(stage, sorted, heard);
    std::vector<SyncEdge> edges;
    for (const AudioSync::Pair& pair : found) {
        const auto knownA = sorted.byID.find(pair.a), knownB = sorted.byID.find(pair.b);
        if (knownA == sorted.byID.end() || knownB == sorted.byID.end()) continue;
        const SoundRead readA(stage, knownA->second), readB(stage, knownB->second);
        // A clip's samples from the cache, else read again; nothing when
        // the read gives nothing. The cache may drop them on the next
        // insert, so a copy is handed out.
        const auto samplesOf = [&](ClipID clip, const SoundRead& reading) -> std::optional<std::vector<float>> {
            if (const auto kept = heard.cache.entries.find(clip); kept != heard.cache.entries.end())
                return kept->second;
            std::optional<std::vector<float>> samples = reading.samples();
            if (samples) heard.cache.insert(clip, *samples);
            return samples;
        };
        const std::optional<std::vector<float>> a = samplesOf(pair.a, readA);
        if (!a) continue;
        const std::optional<std::vector<float>> b = samplesOf(pair.b, readB);
        if (!b) continue;
        ++result.pairs;
        const std::optional<AudioSync::Measurement> measured = AudioSync::fine(*a, *b, pair.coarse);
        if (!measured || measured->inliers <= 2) continue;
        edges.push_back({pair.a, pair.b, measured->offset, measured->rate, measured->confidence});
        if (measured->confidence >= minimumConfidence) ++result.confident;
    }
    return edges;
}

// The groups the measured offsets and the hand-set rows make. The longest
// clip becomes the clock of a group no hand-set sync decides. Both ends of a
// hand-set sync are weighed: its reference may be a camera without usable
// audio, which would otherwise drop out of the group and lose its own row.
Groups soundGroups(const PassClips& sorted, const Heard& heard, const std::vector<SyncEdge>& edges) {
    std::unordered_map<ClipID, double> weights;
    for (const auto& [clip, print] : heard.prints) {
        const auto known = sorted.byID.find(clip);
        weights[clip] = known != sorted.byID.end() ? known->second.duration : print.duration;
    }
    for (const ClipSync& row : sorted.userRows)
        for (ClipID clip : {row.clipID, row.referenceID})
            if (const auto known = sorted.byID.find(clip); known != sorted.byID.end() && !weights.contains(clip))
                weights[clip] = known->second.duration;
    return SyncGroups::groups(weights, edges, sorted.userRows, minimumConfidence);
}

// The groups with the clips that sound cannot place joined by timecode:
// those without sound, those whose sound could not be read and those whose
// fingerprint is weak.
Groups withTimecodes(Groups groups, const PassClips& sorted, const Heard& heard) {
    std::unordered_map<ClipID, TimecodeSync::Clip> timed;
    for (const Clip& clip : sorted.clips)
        if (clip.kind != MediaKind::photo && clip.timecode)
            timed.emplace(clip.id, TimecodeSync::Clip{clip.id, *clip.timecode, clip.duration, clip.recordedAt});
    std::vector<ClipID> timecodeCandidates;
    const auto offerTimecode = [&](ClipID clip) {
        const auto known = sorted.byID.find(clip);
        if (known != sorted.byID.end() && known->second.indexState == IndexState::indexed)
            timecodeCandidates.push_back(clip);
    };
    for (ClipID clip : sorted.noAudio) offerTimecode(clip);
    for (ClipID clip : heard.silent) offerTimecode(clip);
    for (const auto& [clip, print] : heard.prints)
        if (print.isWeak()) offerTimecode(clip);
    return TimecodeSync::attach(std::move(groups), timed, timecodeCandidates);
}

// What the pass may write once it has claimed the clips it looked at.
struct Writable {
    std::vector<ClipID> claimed;
    std::vector<ClipSync> rows;
    std::vector<ClipID> doneClips;
    std::vector<ClipID> failedClips;
    std::int64_t groups = 0;
    std::int64_t busy = 0;
};

// Claims every clip the pass looked at. A group with a member another
// process works on waits for a later pass as a whole.
Writable claimGroups(SyncStage& stage, const PassClips& sorted, const Heard& heard, const Groups& groups) {
    std::vector<ClipID> involved;
    for (const auto& [clip, print] : heard.prints) involved.push_back(clip);
    involved.insert(involved.end(), sorted.noAudio.begin(), sorted.noAudio.end());
    std::vector<ClipID> all = involved;
    all.insert(all.end(), heard.silent.begin(), heard.silent.end());
    Writable writable;
    for (ClipID clip : all)
        dropFailure("claim a clip", [&] {
            if (claimClip(*stage.store, clip, stage.me, Date::now())) writable.claimed.push_back(clip);
        });
    std::unordered_set<ClipID> skip;
    for (ClipID clip : all)
        if (!contains(writable.claimed, clip)) skip.insert(clip);
    writable.busy = static_cast<std::int64_t>(skip.size());

    for (const auto& group : groups) {
        const bool held =
            std::any_of(group.begin(), group.end(), [&](const ClipSync& row) { return skip.contains(row.clipID); });
        if (held) {
            for (const ClipSync& row : group) skip.insert(row.clipID);
            continue;
        }
        ++writable.groups;
        writable.rows.insert(writable.rows.end(), group.begin(), group.end());
    }
    for (ClipID clip : involved)
        if (!skip.contains(clip)) writable.doneClips.push_back(clip);
    for (ClipID clip : heard.silent)
        if (!skip.contains(clip)) writable.failedClips.push_back(clip);
    return writable;
}

// Writes the pass and releases its claims, whether the write succeeds or
// throws.
void writeAndRelease(SyncStage& stage, const Writable& writable) {
    const auto releaseAll = [&] {
        for (ClipID clip : writable.claimed)
            dropFailure("release a claim", [&] { releaseClip(*stage.store, clip, stage.me); });
    };
    try {
        writeSyncPass(*stage.store, writable.doneClips, writable.failedClips, writable.rows);
    } catch (...) {
        releaseAll();
        throw;
    }
    releaseAll();
}

} // namespace

SyncPass SyncStage::pass(ProjectID project) {
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !passing_; });
        passing_ = true;
    }
    struct Done {
        SyncStage& stage;
        ~Done() {
            {
                std::lock_guard lock(stage.mutex_);
                stage.passing_ = false;
            }
            stage.wake_.notify_all();
        }
    } done{*this};
    return passing(project);
}

SyncPass SyncStage::passing(ProjectID project) {
    const auto start = std::chrono::steady_clock::now();
    const PassClips sorted = passClips(*store, project);
    Heard heard = listen(*this, sorted.candidates);
    SyncPass result;
    result.project = project;
    const std::vector<SyncEdge> edges = measurePairs(*this, sorted, heard, result);
    const Groups groups = withTimecodes(soundGroups(sorted, heard, edges), sorted, heard);
    const Writable writable = claimGroups(*this, sorted, heard, groups);
    writeAndRelease(*this, writable);

    result.clips = static_cast<std::int64_t>(heard.prints.size());
    result.groups = writable.groups;
    result.synced = static_cast<std::int64_t>(writable.rows.size());
    result.byTimecode = std::count_if(writable.rows.begin(), writable.rows.end(),
                                      [](const ClipSync& row) { return row.basis == ClipSync::Basis::timecode; });
    result.failed = static_cast<std::int64_t>(heard.silent.size());
    result.busy = writable.busy;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    dropFailure("record a timing", [&] {
        recordTiming(*store, "index_sync", result.seconds * 1000,
                     "clips=" + std::to_string(result.clips) + " pairs=" + std::to_string(result.pairs) +
                         " groups=" + std::to_string(result.groups) + " synced=" + std::to_string(result.synced));
    });
    return result;
}

} // namespace tarnix
