/*
 * Keeps what the viewer shows as plain data and answers the questions that follow from it, without
 * touching player or widgets. A search result and a shown select exclude each other: taking one
 * clears the other, and starting a stack preview clears both. Marks belong to the result, so each
 * of those changes first parks them under the shot's id, and taking that shot again brings them
 * back. Looping and mark placement are worked out from this state on demand, while the free
 * functions at the end depend on their arguments alone.
 */
#include "app/viewer/viewer_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "domain/time/source_timecode.h"

namespace tarnix {

// Empty during a stack preview as well, since starting one clears both sources.
std::optional<Clip> ViewerState::clipOnScreen() const {
    if (current_) return current_->clip;
    if (shownItem_) return shownItem_->clip;
    return std::nullopt;
}

std::optional<Shot> ViewerState::shotOnScreen() const {
    if (current_) return current_->shot;
    if (shownItem_) return shownItem_->shot;
    return std::nullopt;
}

// The added hundredth of a frame absorbs rounding in the player's times: at 0.04 s a frame,
// 0.99999 s gives 24.99975, which would floor to 24 but counts as 25. Times that are not finite
// give 0, because casting them to an integer is undefined.
std::int64_t ViewerState::frameOf(double seconds) const {
    if (!std::isfinite(seconds) || frameDuration_ <= 0) return 0;
    return static_cast<std::int64_t>(std::floor(seconds / frameDuration_ + 0.01));
}

// At 0.04 s a frame and a time of 1.0, frame 25 is on screen, so an in point lands at 1.0 and an
// out point at 1.04. Marking both on one frame therefore still leaves a range one frame long.
double ViewerState::markPoint(bool out, double now) const {
    const std::optional<Clip> clip = clipOnScreen();
    if (!clip || clip->kind == MediaKind::photo) return now;
    const std::int64_t frame = frameOf(now);
    // An out point lies at the end of the frame on screen.
    const double point = frameDuration_ * static_cast<double>(std::max<std::int64_t>(out ? frame + 1 : frame, 0));
    return std::min(point, clip->duration);
}

// Each end falls back on its own. With a hint of 3 to 6, an in point of 5 alone gives 5 to 6,
// while an in point of 7 alone gives 7 to 6, which is backwards and yields the whole shot.
std::optional<TimeRange> ViewerState::markedRange() const {
    if (!current_) return std::nullopt;
    const TimeRange shot = current_->shot.range;
    const double start = inPoint_ ? *inPoint_ : hintPoints_ ? hintPoints_->start : shot.start;
    const double end = outPoint_ ? *outPoint_ : hintPoints_ ? hintPoints_->end : shot.end;
    // The points are never swapped: backwards marks mean the whole shot.
    if (start < end) return TimeRange{start, end};
    return shot;
}

std::optional<TimeRange> ViewerState::loopRange() const {
    if (current_) return markedRange();
    if (shownItem_) return shownItem_->range.range;
    return std::nullopt;
}

// An empty or backwards range never restarts, as playback would otherwise be sent back over and
// over.
std::optional<double> ViewerState::loopRestart(double seconds) const {
    if (!isLooping_) return std::nullopt;
    const std::optional<TimeRange> loop = loopRange();
    if (!loop || !(loop->start < loop->end) || seconds < loop->end) return std::nullopt;
    return loop->start;
}

void ViewerState::rememberMarks() {
    if (!current_) return;
    // A shot whose marks were cleared must lose its parked entry too, or the old marks would
    // return with it.
    if (!inPoint_ && !outPoint_)
        pendingMarks_.erase(current_->shot.id);
    else
        pendingMarks_[current_->shot.id] = Marks{inPoint_, outPoint_};
}

bool ViewerState::takeResult(const std::optional<ShotResult>& result, const std::optional<TimeRange>& range) {
    // Both comparisons need the old result, so they are made before current_ is replaced.
    const bool same = sameShot(current_, result);
    // The same shot in a new answer that found it at another moment, as a
    // search after the unfiltered grid does: its hint moves to that moment.
    const bool movedHit = same && !range && current_->hitTime != result->hitTime;
    // Parking reads current_ and the live marks, so it has to come before either is overwritten.
    if (!same) rememberMarks();
    current_ = result;
    shownItem_.reset();
    // A given range wins over parked marks, even for the shot already shown, and leaves no hint.
    if (range) {
        inPoint_ = range->start;
        outPoint_ = range->end;
        hintPoints_.reset();
    } else if (!same) {
        // The parked entry is only read here; the next parking of this shot overwrites or erases
        // it.
        const auto parked = result ? pendingMarks_.find(result->shot.id) : pendingMarks_.end();
        inPoint_ = parked != pendingMarks_.end() ? parked->second.in : std::nullopt;
        outPoint_ = parked != pendingMarks_.end() ? parked->second.out : std::nullopt;
        if (!result)
            hintPoints_.reset();
        else if (!result->moments.empty())
            hintPoints_ = result->shot.range;
        else
            hintPoints_ = result->hitRange;
    }
    if (movedHit) hintPoints_ = result->moments.empty() ? result->hitRange : std::optional(result->shot.range);
    return same;
}

double ViewerState::previewBefore(int index) const {
    double before = 0;
    for (int at = 0; at < index && static_cast<std::size_t>(at) < preview_.items.size(); ++at)
        before += preview_.items[static_cast<std::size_t>(at)].range.duration();
    return before;
}

// With items of 4 s and 6 s, an elapsed 5 gives item 1 at offset 1, and exactly 4 gives item 1 at
// offset 0. Times past the end stay on the last item at its full length, and negative ones on the
// first at 0.
std::pair<int, double> ViewerState::previewAt(double elapsed) const {
    if (preview_.items.empty()) return {0, 0};
    double before = 0;
    std::size_t chosen = preview_.items.size() - 1;
    for (std::size_t index = 0; index < preview_.items.size(); ++index) {
        const double length = preview_.items[index].range.duration();
        if (elapsed < before + length) {
            chosen = index;
            break;
        }
        // The last item's length is left out, so that a time past the end is still measured from
        // that item's start.
        if (index + 1 < preview_.items.size()) before += length;
    }
    const double length = std::max(preview_.items[chosen].range.duration(), 0.0);
    return {static_cast<int>(chosen), std::clamp(elapsed - before, 0.0, length)};
}

void ViewerState::takeAlternates(std::vector<Alternate> list) {
    alternates_ = std::move(list);
    const auto shown = std::find_if(alternates_.begin(), alternates_.end(),
                                    [](const Alternate& alternate) { return alternate.isCurrent; });
    // Index 0 also stands for an empty list, so it does not prove that there is an alternate to
    // read.
    alternateIndex_ = shown == alternates_.end() ? 0 : static_cast<int>(shown - alternates_.begin());
}

void ViewerState::showSelect(StackItem select) {
    // Has to run while current_ is still set, since parking does nothing without a result.
    rememberMarks();
    shownItem_ = std::make_shared<const StackItem>(std::move(select));
    current_.reset();
    clearMarks();
    hintPoints_.reset();
}

void ViewerState::startPreviewing(std::vector<PreviewItem> items, int index) {
    rememberMarks();
    isPreviewing_ = true;
    preview_.items = std::move(items);
    preview_.index = index;
    current_.reset();
    shownItem_.reset();
    clearMarks();
    hintPoints_.reset();
    preview_.clip.reset();
}

void ViewerState::stopPreviewing() {
    isPreviewing_ = false;
    stopWatchingPreview();
}

void ViewerState::stopWatchingPreview() {
    preview_.boundary.reset();
    preview_.endObserver.reset();
}

void ViewerState::markIn(double point) {
    inPoint_ = point;
    // An equal point counts as past the other, so two points set one by one always make a range
    // longer than zero.
    if (outPoint_ && point >= *outPoint_) outPoint_.reset();
}

void ViewerState::markOut(double point) {
    outPoint_ = point;
    if (inPoint_ && point <= *inPoint_) inPoint_.reset();
}

// Stores the pair unchecked; markedRange deals with a backwards one.
void ViewerState::setMarks(std::optional<double> in, std::optional<double> out) {
    inPoint_ = in;
    outPoint_ = out;
}

void ViewerState::stage(const Clip& clip, const Shot& shot) {
    staged_.readyShot.reset();
    staged_.clip = clip;
    staged_.source.reset();
    staged_.shot = shot;
}

// Leaves exactly one of source and offline set.
void ViewerState::foundFile(std::optional<std::filesystem::path> usable, const Clip& clip) {
    staged_.offline = usable ? std::nullopt : std::optional<Clip>(clip);
    staged_.source = std::move(usable);
    staged_.paintedPoint.reset();
}

void ViewerState::stagePhoto() {
    staged_.offline.reset();
    staged_.paintedPoint.reset();
}

void ViewerState::unstage() {
    staged_.clip.reset();
    staged_.shot.reset();
    staged_.source.reset();
    staged_.offline.reset();
}

void ViewerState::stopEjecting(const std::function<bool(const std::filesystem::path&)>& gone) {
    std::erase_if(ejecting_, gone);
}

void ViewerState::pickAlternate(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < alternates_.size()) alternateIndex_ = index;
}

// The number returned identifies this load. An answer is current only while it still equals
// transcriptTask, and counting up before returning keeps 0 free for none started.
std::uint64_t ViewerState::startTranscriptLoad(std::optional<ClipID> clip) {
    loads_.transcriptClip = clip;
    loads_.transcript.reset();
    return ++loads_.transcriptTask;
}

void ViewerState::explained(ShotID shot) {
    loads_.explainTask = 0;
    loads_.explainedShot = shot;
}

void ViewerState::forgetExplanation() {
    loads_.explainedShot.reset();
    loads_.explainTask = 0;
}

// For a select from 2 to 5, an in point of 4.95 is held at 4.9 and an out point of 1 at 2.1. The
// clip's end is applied last, so it wins over the shortest length.
TimeRange trimmedSelect(const StackItem& select, bool out, double point) {
    // The shortest select a trim leaves.
    constexpr double minimumTrim = 0.1;
    const TimeRange range = select.range.range;
    if (out) return {range.start, std::min(std::max(point, range.start + minimumTrim), select.clip.duration)};
    return {std::max(std::min(range.end - minimumTrim, point), 0.0), range.end};
}

// Results with and without moments differ even for one shot, because their hints come from
// different ranges. Two empty results are not the same shot either.
bool sameShot(const std::optional<ShotResult>& shown, const std::optional<ShotResult>& result) {
    return shown && result && shown->shot.id == result->shot.id && shown->moments.empty() == result->moments.empty();
}

double nextShuttleRate(bool forward, double current) {
    const double direction = forward ? 1 : -1;
    // Speed is measured along the direction asked for, so going back at 2 counts as -2 when
    // forward is asked, and the answer is 1. The small margins keep a reported 1.9995 from being
    // answered with 2 again.
    const double speed = current * direction;
    // Slower than normal, paused, or going the other way: start over at 1.
    if (speed < 0.999) return direction;
    constexpr std::array<double, 4> rates{1, 2, 4, 8};
    for (const double rate : rates)
        if (rate > speed + 0.001) return direction * rate;
    return direction * 8;
}

bool isOnVolume(const std::filesystem::path& file, const std::filesystem::path& volume) {
    const std::string volumePath = volume.lexically_normal().string();
    const std::string filePath = file.lexically_normal().string();
    if (volumePath == "/") return false;
    if (filePath == volumePath) return true;
    // The closing slash keeps a volume /media/A from claiming files under /media/AB.
    const std::string prefix = volumePath.ends_with('/') ? volumePath : volumePath + "/";
    return filePath.starts_with(prefix);
}

std::string timecodeText(const Clip& clip, double seconds, double frameDuration) {
    const double t = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    if (const std::optional<SourceTimecode>& timecode = clip.timecode; timecode && timecode->rateDen > 0)
        return timecode->labelAt(t);
    // The floor on the duration keeps the divisions below from dividing by zero.
    const double duration = std::max(frameDuration, 0.001);
    // Labels count whole frames at the rounded rate and drop none. At 1001/30000 s a frame the
    // rate is 30, so 3600 s is frame 107892 and reads 00:59:56:12.
    const std::int64_t rate = std::max<std::int64_t>(std::llround(1 / duration), 1);
    const auto frames = static_cast<std::int64_t>(std::floor(t / duration + 0.000001));
    const std::int64_t wholeSeconds = frames / rate;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(wholeSeconds / 3600),
                  static_cast<long long>((wholeSeconds / 60) % 60), static_cast<long long>(wholeSeconds % 60),
                  static_cast<long long>(frames % rate));
    return text;
}

} // namespace tarnix
