#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/file_stamp.h"
#include "domain/footage/shot.h"
#include "domain/time/time_range.h"
#include "store/frame.h"
#include "store/studio_store.h"

namespace tarnix {

// Analysis tables: shots, frame index, search-index entries, shot text,
// transcripts, vectors and their models, feedback, studio settings.
// A shot to be written: its embedding holds vectorValues floats.
struct NewShot {
    TimeRange range;
    double keyframe = 0;
    std::vector<float> embedding;

    bool operator==(const NewShot&) const = default;
};

// A frame's second in the clip and one model's vector of it (rerank
// frames, centre crops).
struct TimedEmbedding {
    double time = 0;
    std::vector<float> embedding;

    bool operator==(const TimedEmbedding&) const = default;
};

// The file a read took a clip's pictures from, kept once its shots are
// written: its stamp and the fingerprint of its content.
struct ReadFile {
    FileStamp stamp;
    std::optional<std::string> fingerprint;

    bool operator==(const ReadFile&) const = default;
};

// What writing a read's shots left of the clip's shots.
struct WrittenShots {
    std::vector<Shot> shots;
    // The old shots stayed for the user's work on them, the read being of
    // other content than they were cut from: the clip is said changed.
    bool kept = false;

    bool operator==(const WrittenShots&) const = default;
};

// Whether the clip's shots stay for the user's work on them, the clip set
// back for content that replaced the take they were cut from: the clip is
// then said changed, and keeps everything read from that take (its words,
// sounds, faces, voices, length and file) until the user's own reindex.
// Every read of such a clip asks here before it writes what it read.
bool shotsKeptForUserWork(StudioStore& store, ClipID clip);

// Replace the clip's shots, and decide in the same transaction what becomes
// of the user's work on the old ones (selects and the outcomes and moment
// picks on them, notes, rejects, seen marks, search feedback) by why the clip
// was read again (ReadAgain): dropped with them on the user's own reindex;
// moved onto the new shots at the same clip times when the file grew; kept
// with the old shots when the content was replaced. The clip's resume
// point stays: the stage that finishes the clip clears it. `read`, given for
// content that replaced the old, is kept as the clip's file unless the old
// shots stay, whose file the studio goes on comparing looks with; kept, the
// clip's sound and faces are heard and seen again from it.
WrittenShots writeReadShots(StudioStore& store, ClipID clip, const std::vector<NewShot>& shots,
                            const std::optional<ReadFile>& read);
// The same rule, answering the clip's shots as they stand after it.
std::vector<Shot> replaceShots(StudioStore& store, ClipID clip, const std::vector<NewShot>& shots);
std::vector<Shot> replaceShotsAndFrames(StudioStore& store, ClipID clip, const std::vector<Frame>& frames,
                                        const std::vector<NewShot>& shots);
void writeRerankFrames(StudioStore& store, ClipID clip, const std::vector<Frame>& frames,
                       const std::vector<TimedEmbedding>& rerankFrames, const std::optional<std::string>& rerankModel,
                       double through);
void clearFrameIndex(StudioStore& store, ClipID clip);
void replaceRerankFrames(StudioStore& store, ClipID clip, const std::string& model,
                         const std::vector<TimedEmbedding>& rerankFrames);
std::optional<Shot> shot(StudioStore& store, ShotID id);
std::vector<Shot> shots(StudioStore& store, ClipID clip);
std::unordered_set<ClipID> clipsWithShots(StudioStore& store);
std::vector<TimedEmbedding> clipCentreFrames(StudioStore& store, ClipID clip);
std::set<std::int64_t> clipFrameCrops(StudioStore& store, ClipID clip);
std::optional<std::string> rerankModel(StudioStore& store, ClipID clip);
std::vector<Clip> clipsMissingRerank(StudioStore& store, ProjectID project, const std::string& model);

// Where a piece of the user's work lies: the shot it was made on, with that
// shot's clip and times in the clip. Undo steps keep it rather than the bare
// shot id, as an automatic read again of the clip may replace the shot
// before the step is taken.
struct ShotPlace {
    ShotID shot;
    ClipID clip;
    TimeRange range;

    bool operator==(const ShotPlace&) const = default;
};

inline ShotPlace placeOf(const Shot& shot) { return ShotPlace{shot.id, shot.clipID, shot.range}; }
// Where the shot lies now; none for a shot that is gone.
std::optional<ShotPlace> shotPlace(StudioStore& store, ShotID shot);
// The shot holding work at `time` of the place's clip (a select's in, a
// note's start, feedback at the middle of the shot it was given on): the
// place's own shot while the clip still has it as it was, else the clip's
// shot that a read again carried such work onto. None when the clip has
// no shots.
std::optional<ShotID> shotAt(StudioStore& store, const ShotPlace& place, double time);
// shotAt the middle of the place's shot: where work given on the shot as a
// whole that stays on one shot (search feedback) lies now.
std::optional<ShotID> shotAtMiddle(StudioStore& store, const ShotPlace& place);
// The shots a mark of the whole shot at the place lies on now: its own shot
// while the clip still has it, else every shot a read again made of it.
std::vector<ShotID> shotsAt(StudioStore& store, const ShotPlace& place);

// A mark of a whole shot (rejected, seen) as an undo step keeps it.
struct ShotMark {
    ShotPlace place;
    bool on = false;

    bool operator==(const ShotMark&) const = default;
};

// The reject and seen writers answer each shot's mark from before, for the
// caller's undo step: once for a shot named twice, none for a shot that is
// gone. Writing marks back puts each on the shots its place lies on now
// (shotsAt) and answers them as written, for the loaded search index.
std::vector<ShotMark> setShotsRejected(StudioStore& store, const std::vector<ShotID>& shots, bool rejected);
std::unordered_map<ShotID, bool> writeShotsRejected(StudioStore& store, const std::vector<ShotMark>& marks);
std::vector<ShotMark> setShotSeen(StudioStore& store, const std::vector<ShotID>& shots, bool seen);
std::unordered_map<ShotID, bool> writeShotsSeen(StudioStore& store, const std::vector<ShotMark>& marks);

} // namespace tarnix
