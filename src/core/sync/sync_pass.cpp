#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/sync/sync_groups.h"
#include "core/sync/sync_stage.h"
#include "core/sync/timecode_sync.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/sync.h"
#include "store/usage.h"

namespace tarnix {

namespace {

constexpr double minimumConfidence = 0.4;
constexpr auto otherPassCheck = std::chrono::milliseconds(50);

template <class T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

SyncPass SyncStage::pass(ProjectID project) {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!passing_) {
                passing_ = true;
                break;
            }
        }
        std::this_thread::sleep_for(otherPassCheck);
    }
    struct Done {
        SyncStage& stage;
        ~Done() {
            std::lock_guard lock(stage.mutex_);
            stage.passing_ = false;
        }
    } done{*this};
    return passing(project);
}

SyncPass SyncStage::passing(ProjectID project) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Clip> clips = clipsIn(*store, project);
    const std::unordered_map<ClipID, SyncState> states = syncStates(*store, project);
    std::vector<ClipSync> userRows;
    for (const ClipSync& row : syncsIn(*store, project))
        if (row.assigned == ClipSync::Assigned::user) userRows.push_back(row);
    std::unordered_set<ClipID> userClips;
    for (const ClipSync& row : userRows) userClips.insert(row.clipID);

    std::vector<Clip> candidates;
    std::vector<ClipID> noAudio;
    for (const Clip& clip : clips) {
        const auto state = states.find(clip.id);
        // A person took this clip out of syncing.
        if (state != states.end() && state->second == SyncState::user && !userClips.contains(clip.id)) continue;
        if (!clip.hasAudio || clip.kind == MediaKind::photo) {
            noAudio.push_back(clip.id);
        } else if (clip.indexState == IndexState::indexed && clip.audioState == IndexState::indexed) {
            candidates.push_back(clip);
        }
    }

    SampleCache cache;
    std::vector<std::pair<ClipID, AudioSync::Fingerprint>> prints;
    std::vector<ClipID> silent;
    for (const Clip& clip : candidates) {
        std::optional<std::vector<float>> samples;
        try {
            samples = audio(clip);
        } catch (...) {}
        if (!samples) {
            silent.push_back(clip.id);
            continue;
        }
        prints.emplace_back(clip.id, AudioSync::fingerprint(*samples));
        cache.insert(clip.id, *samples);
    }

    std::unordered_map<ClipID, Clip> byID;
    for (const Clip& clip : clips) byID.emplace(clip.id, clip);

    const std::vector<AudioSync::Pair> found =
        AudioSync::coarsePairs(prints, [&](ClipID a, ClipID b) { return prior(a, b, byID); });

    SyncPass result;
    result.project = project;
    // A clip's samples from the cache, else read again; nothing when the
    // read gives nothing. The cache may drop them on the next insert, so a
    // copy is handed out.
    const auto samplesOf = [&](ClipID clip) -> std::optional<std::vector<float>> {
        if (const auto kept = cache.entries.find(clip); kept != cache.entries.end()) return kept->second;
        const auto known = byID.find(clip);
        if (known == byID.end()) return std::nullopt;
        std::optional<std::vector<float>> samples;
        try {
            samples = audio(known->second);
        } catch (...) {}
        if (samples) cache.insert(clip, *samples);
        return samples;
    };
    std::vector<SyncEdge> edges;
    for (const AudioSync::Pair& pair : found) {
        const std::optional<std::vector<float>> a = samplesOf(pair.a);
        if (!a) continue;
        const std::optional<std::vector<float>> b = samplesOf(pair.b);
        if (!b) continue;
        ++result.pairs;
        const std::optional<AudioSync::Measurement> measured = AudioSync::fine(*a, *b, pair.coarse);
        if (!measured || measured->inliers <= 2) continue;
        edges.push_back({pair.a, pair.b, measured->offset, measured->rate, measured->confidence});
        if (measured->confidence >= minimumConfidence) ++result.confident;
    }

    // The longest clip becomes the clock of a group no hand-set sync
    // decides. Both ends of a hand-set sync are weighed: its reference may be
    // a camera without usable audio, which would otherwise drop out of the
    // group and lose its own row.
    std::unordered_map<ClipID, double> weights;
    for (const auto& [clip, print] : prints) {
        const auto known = byID.find(clip);
        weights[clip] = known != byID.end() ? known->second.duration : print.duration;
    }
    for (const ClipSync& row : userRows)
        for (ClipID clip : {row.clipID, row.referenceID})
            if (const auto known = byID.find(clip); known != byID.end() && !weights.contains(clip))
                weights[clip] = known->second.duration;
    std::vector<std::vector<ClipSync>> groups = SyncGroups::groups(weights, edges, userRows, minimumConfidence);

    std::unordered_map<ClipID, TimecodeSync::Clip> timed;
    for (const Clip& clip : clips)
        if (clip.kind != MediaKind::photo && clip.timecode)
            timed.emplace(clip.id, TimecodeSync::Clip{clip.id, *clip.timecode, clip.duration, clip.recordedAt});
    std::vector<ClipID> timecodeCandidates;
    const auto offerTimecode = [&](ClipID clip) {
        const auto known = byID.find(clip);
        if (known != byID.end() && known->second.indexState == IndexState::indexed) timecodeCandidates.push_back(clip);
    };
    for (ClipID clip : noAudio) offerTimecode(clip);
    for (ClipID clip : silent) offerTimecode(clip);
    for (const auto& [clip, print] : prints)
        if (print.isWeak()) offerTimecode(clip);
    groups = TimecodeSync::attach(std::move(groups), timed, timecodeCandidates);

    std::vector<ClipID> involved;
    for (const auto& [clip, print] : prints) involved.push_back(clip);
    involved.insert(involved.end(), noAudio.begin(), noAudio.end());
    std::vector<ClipID> all = involved;
    all.insert(all.end(), silent.begin(), silent.end());
    std::vector<ClipID> claimed;
    for (ClipID clip : all) {
        try {
            if (claim(*store, clip, me, Date::now())) claimed.push_back(clip);
        } catch (...) {}
    }
    std::unordered_set<ClipID> skip;
    for (ClipID clip : all)
        if (!contains(claimed, clip)) skip.insert(clip);
    result.busy = static_cast<std::int64_t>(skip.size());

    // A group with a member another process works on waits for a later
    // pass as a whole.
    std::vector<ClipSync> rows;
    std::int64_t written = 0;
    for (const auto& group : groups) {
        const bool held =
            std::any_of(group.begin(), group.end(), [&](const ClipSync& row) { return skip.contains(row.clipID); });
        if (held) {
            for (const ClipSync& row : group) skip.insert(row.clipID);
            continue;
        }
        ++written;
        rows.insert(rows.end(), group.begin(), group.end());
    }
    std::vector<ClipID> doneClips;
    for (ClipID clip : involved)
        if (!skip.contains(clip)) doneClips.push_back(clip);
    std::vector<ClipID> failedClips;
    for (ClipID clip : silent)
        if (!skip.contains(clip)) failedClips.push_back(clip);

    const auto releaseAll = [&] {
        for (ClipID clip : claimed) {
            try {
                release(*store, clip, me);
            } catch (...) {}
        }
    };
    try {
        writeSyncPass(*store, doneClips, failedClips, rows);
    } catch (...) {
        releaseAll();
        throw;
    }
    releaseAll();

    result.clips = static_cast<std::int64_t>(prints.size());
    result.groups = written;
    result.synced = static_cast<std::int64_t>(rows.size());
    result.byTimecode = std::count_if(rows.begin(), rows.end(),
                                      [](const ClipSync& row) { return row.basis == ClipSync::Basis::timecode; });
    result.failed = static_cast<std::int64_t>(silent.size());
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    try {
        recordTiming(*store, "index_sync", result.seconds * 1000,
                     "clips=" + std::to_string(result.clips) + " pairs=" + std::to_string(result.pairs) +
                         " groups=" + std::to_string(result.groups) + " synced=" + std::to_string(result.synced));
    } catch (...) {}
    return result;
}

} // namespace tarnix
