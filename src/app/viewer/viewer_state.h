#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/stacks/stack_item.h"
#include "domain/editorial/take_ranking.h"
#include "domain/footage/transcript.h"
#include "domain/search/shot_result.h"

namespace tarnix {

// What the viewer shows and has been told, apart from the widgets that
// paint it: the result or select on screen, its marks and those parked for
// other shots, looping, the stack preview, the clip staged in the player,
// the alternates and the loads under way. It is changed only through the
// operations below, which keep what belongs together together.
// The decisions that follow from it alone live here too, so that they can
// be driven without a window.
class ViewerState {
public:
    struct Marks {
        std::optional<double> in;
        std::optional<double> out;
        bool operator==(const Marks&) const = default;
    };
    // A select of the stack preview, in playing order.
    struct PreviewItem {
        Clip clip;
        TimeRange range;
        Shot shot;
    };
    // The moment half a frame before an item's end that the tick watches for.
    struct PreviewBoundary {
        int index = 0;
        double seconds = 0;
    };
    // The stack preview: the item playing, the boundary, the item the end of
    // the media moves on from, and the clip the player holds for it.
    struct Preview {
        std::vector<PreviewItem> items;
        int index = 0;
        std::optional<PreviewBoundary> boundary;
        std::optional<int> endObserver;
        std::optional<ClipID> clip;
    };
    // The clip and shot staged in the player or the backdrop: the file
    // playing, the clip shown from proxies while offline and its frame
    // painted last, and the shot once its file is in the player (a new item
    // starts paused, so a play asked for before then is lost).
    struct Staged {
        std::optional<Clip> clip;
        std::optional<Shot> shot;
        std::optional<std::filesystem::path> source;
        std::optional<Clip> offline;
        std::optional<std::int64_t> paintedPoint;
        std::optional<ShotID> readyShot;
    };
    // What is loaded for the shown clip and shot, and the loads under way:
    // a newer load makes an older one's answer stale (0: none started).
    struct Loads {
        // The words of the search, highlighted in the transcript.
        std::set<std::string> queryWords;
        std::vector<std::string> tags;
        std::uint64_t tagsTask = 0;
        std::uint64_t notesTask = 0;
        // The shot whose label explanation the chips show, and its load.
        std::optional<ShotID> explainedShot;
        std::uint64_t explainTask = 0;
        // The clip whose transcript is shown or loading, and what is shown
        // of it: nothing while it loads.
        std::optional<ClipID> transcriptClip;
        std::uint64_t transcriptTask = 0;
        std::optional<std::vector<TranscriptSegment>> transcript;
        std::uint64_t alternatesTask = 0;
        // The frame the readout shows.
        std::optional<std::int64_t> readoutFrame;
    };

    const std::optional<ShotResult>& current() const { return current_; }
    // The select shown in place of a result.
    const std::shared_ptr<const StackItem>& shownItem() const { return shownItem_; }
    std::optional<double> inPoint() const { return inPoint_; }
    std::optional<double> outPoint() const { return outPoint_; }
    // The dashed range of the search hit, shown while no point is set.
    std::optional<TimeRange> hintPoints() const { return hintPoints_; }
    bool isLooping() const { return isLooping_; }
    bool isPreviewing() const { return isPreviewing_; }
    double frameDuration() const { return frameDuration_; }
    // Volumes about to be unmounted: their files are not used.
    const std::vector<std::filesystem::path>& ejecting() const { return ejecting_; }
    // The other takes and angles of the shot on screen, the one shown, and
    // the select it would be swapped into.
    const std::vector<Alternate>& alternates() const { return alternates_; }
    int alternateIndex() const { return alternateIndex_; }
    std::optional<RangeID> swapTarget() const { return swapTarget_; }
    // An alternate picked from the strip is being shown: the list stays.
    bool stepping() const { return stepping_; }
    const Preview& preview() const { return preview_; }
    const Staged& staged() const { return staged_; }
    const Loads& loads() const { return loads_; }
    // The marks of shots shown before, taken up again when they come back.
    const std::unordered_map<ShotID, Marks>& pendingMarks() const { return pendingMarks_; }

    // What is on screen. A select shown, or a stack preview started, parks
    // the marks of the result before and comes with no marks or hint of its
    // own.
    void showSelect(StackItem select);
    void startPreviewing(std::vector<PreviewItem> items, int index);
    // Ends the stack preview: nothing of it is watched any more.
    void stopPreviewing();

    // Marks on the result. A point set past the other drops the other.
    void markIn(double point);
    void markOut(double point);
    void setMarks(std::optional<double> in, std::optional<double> out);
    void clearMarks() { setMarks(std::nullopt, std::nullopt); }
    void startLooping() { isLooping_ = true; }
    void stopLooping() { isLooping_ = false; }
    void setFrameDuration(double seconds) { frameDuration_ = seconds; }

    // The stack preview's steps: the item playing, the clip the player holds
    // for it, and the boundary and the end it watches.
    void movePreviewTo(int index) { preview_.index = index; }
    void nextPreviewItem() { ++preview_.index; }
    void setPreviewClip(std::optional<ClipID> clip) { preview_.clip = clip; }
    void watchPreviewBoundary(PreviewBoundary boundary) { preview_.boundary = boundary; }
    void watchPreviewEnd(int index) { preview_.endObserver = index; }
    void stopWatchingPreview();

    // Staging. A clip staged anew is not ready, has no file yet and keeps
    // the offline clip until its file is looked for; the file found is
    // played from, else the clip is offline.
    void stage(const Clip& clip, const Shot& shot);
    void foundFile(std::optional<std::filesystem::path> usable, const Clip& clip);
    void stagePhoto();
    void unstage();
    void letGoOfFile() { staged_.source.reset(); }
    void stagedShotReady(ShotID shot) { staged_.readyShot = shot; }
    void paintedFrame(std::optional<std::int64_t> index) { staged_.paintedPoint = index; }
    void startEjecting(std::filesystem::path volume) { ejecting_.push_back(std::move(volume)); }
    void stopEjecting(const std::function<bool(const std::filesystem::path&)>& gone);

    // Alternates: the one shown, one of the list (a place outside it is
    // passed over), the select it would be swapped into, and the showing of
    // one picked, which keeps the list.
    void pickAlternate(int index);
    void setSwapTarget(std::optional<RangeID> target) { swapTarget_ = target; }
    void startStepping() { stepping_ = true; }
    void stopStepping() { stepping_ = false; }

    // The loads: each start makes the answers of the ones before it stale.
    void setQueryWords(std::set<std::string> words) { loads_.queryWords = std::move(words); }
    std::uint64_t startTagsLoad() { return ++loads_.tagsTask; }
    void takeTags(std::vector<std::string> tags) { loads_.tags = std::move(tags); }
    std::uint64_t startNotesLoad() { return ++loads_.notesTask; }
    std::uint64_t startAlternatesLoad() { return ++loads_.alternatesTask; }
    // The transcript of the clip, or of none, loading from now on.
    std::uint64_t startTranscriptLoad(std::optional<ClipID> clip);
    void transcriptShown(std::vector<TranscriptSegment> segments) { loads_.transcript = std::move(segments); }
    // The transcript shown is read again by the next load.
    void forgetTranscript() { loads_.transcriptClip.reset(); }
    // The label explanation: one load at a time, none once shown.
    void startExplaining(std::uint64_t task) { loads_.explainTask = task; }
    void explained(ShotID shot);
    void explainFailed() { loads_.explainTask = 0; }
    void forgetExplanation();
    void setReadoutFrame(std::optional<std::int64_t> frame) { loads_.readoutFrame = frame; }

    // The clip and the shot on screen: the result's, else the shown select's.
    std::optional<Clip> clipOnScreen() const;
    std::optional<Shot> shotOnScreen() const;
    // The frame a time falls in.
    std::int64_t frameOf(double seconds) const;
    // Where a mark set at the time lands: the start of the frame on screen,
    // or its end for an out point, never past the clip; a photo's is the
    // time itself.
    double markPoint(bool out, double now) const;
    // The range the marks make on the result: in (else the hint's start,
    // else the shot's) to out; backwards marks mean the whole shot.
    std::optional<TimeRange> markedRange() const;
    // What a loop plays: the marked range, else the shown select's.
    std::optional<TimeRange> loopRange() const;
    // Where looping starts over at the time: the loop's start once the
    // time has reached its end; none while not looping.
    std::optional<double> loopRestart(double seconds) const;
    // Parks the marks of the result on screen for when it comes back.
    void rememberMarks();
    // Takes the result as the one on screen with the marks it comes with:
    // the range given, else those parked for its shot with the hint of its
    // hit. Answers whether it is the shot already shown, which keeps its
    // marks.
    bool takeResult(const std::optional<ShotResult>& result, const std::optional<TimeRange>& range);
    // Seconds of the stack preview before the item, and the item and the
    // offset into it that an elapsed time of the whole preview falls on.
    double previewBefore(int index) const;
    std::pair<int, double> previewAt(double elapsed) const;
    // Takes a new list of alternates, the one marked current chosen.
    void takeAlternates(std::vector<Alternate> list);

private:
    std::optional<ShotResult> current_;
    std::shared_ptr<const StackItem> shownItem_;
    std::optional<double> inPoint_;
    std::optional<double> outPoint_;
    std::optional<TimeRange> hintPoints_;
    std::unordered_map<ShotID, Marks> pendingMarks_;
    bool isLooping_ = false;
    bool isPreviewing_ = false;
    double frameDuration_ = 1.0 / 30;
    std::vector<std::filesystem::path> ejecting_;
    std::vector<Alternate> alternates_;
    int alternateIndex_ = 0;
    std::optional<RangeID> swapTarget_;
    bool stepping_ = false;
    Preview preview_;
    Staged staged_;
    Loads loads_;
};

// The range a mark at the point makes of a select shown in the viewer: its
// in moved, never past the shortest trim before its out nor below 0, or its
// out moved, at least the shortest trim after its in and never past the
// clip.
TimeRange trimmedSelect(const StackItem& select, bool out, double point);

// Whether the viewer would show the result as the shot it shows now.
bool sameShot(const std::optional<ShotResult>& shown, const std::optional<ShotResult>& result);
// The next rate of the shuttle one way: 1, 2, 4, 8, 8... while already
// going that way at normal speed or more, else 1.
double nextShuttleRate(bool forward, double current);
// Whether the file lies on the volume, by their paths; never on "/".
bool isOnVolume(const std::filesystem::path& file, const std::filesystem::path& volume);
// The readout's timecode of a time in the clip: its source timecode when it
// has one, else counted from zero at the frame duration.
std::string timecodeText(const Clip& clip, double seconds, double frameDuration);

} // namespace tarnix
