#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/keys/keymap.h"
#include "app/viewer/range_bar.h"
#include "core/footage/clip_access.h"
#include "domain/editorial/annotation.h"
#include "domain/editorial/stack.h"
#include "domain/editorial/take_ranking.h"
#include "domain/search/shot_result.h"
#include "media/proxy_layout.h"

class QLabel;
class QLineEdit;
class QSplitter;

namespace tarnix {

class Chip;
class ClickCatcher;
class HairlineSplitView;
class HoverStack;
class InlineEditor;
class LoopToggle;
class MediaBackdrop;
class MpvPlayer;
class NotesBar;
class PlayerView;
class RangeBar;
struct StackItem;
class StudioLink;
class TitleStrip;
class TranscriptView;
class VolumeControl;
class AlternatesStrip;
struct LabelScore;
struct VideoGeometry;

// What staging a clip came to.
enum class StageOutcome {
    // The player holds the clip's file, or its audio copy, at the start.
    playing,
    // Nothing plays: a still, a proxy frame or the offline note shows.
    shown,
    // Another request took over first; nothing more was changed.
    superseded,
};

// The viewer pane of a main window: the player of the chosen shot with the
// title strip, the range bar, the readout, the volume and loop controls and
// the backdrop that stands in for video, over the transcript. One per
// window, made with the window's link to the studio; it lives on the GUI
// thread and reaches the studio only through the link. Everything it does
// for a gesture is said by its operations below; the window routes keys to
// them and sets its callbacks.
class ViewerController final : public QWidget {
public:
    explicit ViewerController(StudioLink& studio, QWidget* parent = nullptr);
    ~ViewerController() override;

    StudioLink& studio;
    MpvPlayer* const player;

    // The view tree, built in loadView.
    PlayerView* playerView = nullptr;
    ClickCatcher* clickCatcher = nullptr;
    RangeBar* rangeBar = nullptr;
    TitleStrip* strip = nullptr;
    QWidget* stripRow = nullptr;
    HoverStack* labelChips = nullptr;
    QWidget* tagChips = nullptr;
    InlineEditor* tagEditor = nullptr;
    std::vector<std::string> tags;
    Chip* sourceChip = nullptr;
    NotesBar* notesBar = nullptr;
    int notesHeight = 0;
    // The running loads of the shown clip's tags and shot's notes; a newer
    // load makes an older one's answer stale. 0: none ever started.
    std::uint64_t tagsTask = 0;
    std::uint64_t notesTask = 0;
    // The shot whose label explanation the chips show, and the explanation
    // being asked for (0: none).
    std::optional<ShotID> explainedShot;
    std::uint64_t explainTask = 0;
    // The notes bar's and the tag editor's changes, for the window to store.
    std::function<void(AnnotationID, const std::string& text)> onNoteEdited;
    std::function<void(AnnotationID)> onNoteDeleted;
    std::function<void(ShotID, TimeRange, const std::string& text)> onNoteCreated;
    std::function<void(ClipID, const std::vector<std::string>& tags)> onTagsEdited;
    // The other takes and angles of the shot on screen.
    AlternatesStrip* alternatesStrip = nullptr;
    int alternatesHeight = 0;
    std::vector<Alternate> alternates;
    int alternateIndex = 0;
    // The select an alternate on screen would be swapped into.
    std::optional<RangeID> swapTarget;
    // An alternate picked from the strip is being shown: the list stays.
    bool stepping = false;
    // The running alternates load; a newer load makes an older one's
    // answer stale.
    std::uint64_t alternatesTask = 0;
    // Pictures of shots for the strip: calls ready with the picture (null
    // when none could be made) unless the returned token was let go first.
    using PictureProvider = std::function<std::shared_ptr<void>(const Shot& shot, const Clip& clip,
                                                                std::function<void(const QImage&)> ready)>;
    PictureProvider picture;
    TranscriptView* transcript = nullptr;
    // The words of the search, highlighted in the transcript.
    std::set<std::string> queryWords;
    // The clip whose transcript is shown or loading, and its load.
    std::optional<ClipID> transcriptClip;
    std::uint64_t transcriptTask = 0;
    VolumeControl* volumeControl = nullptr;
    LoopToggle* loopToggle = nullptr;
    QWidget* placeholder = nullptr;
    QWidget* stage = nullptr;
    HairlineSplitView* stageSplit = nullptr;
    MediaBackdrop* backdrop = nullptr;
    // The periodic time observer, 1/30 s.
    QTimer* timeObserver = nullptr;

    QTransform videoTransform;
    double frameDuration = 1.0 / 30;
    std::optional<ClipAccess::Scoped> scoped;
    std::optional<ShotResult> current;
    std::optional<double> inPoint;
    std::optional<double> outPoint;
    struct Marks {
        std::optional<double> in;
        std::optional<double> out;
        bool operator==(const Marks&) const = default;
    };
    std::unordered_map<ShotID, Marks> pendingMarks;
    QLabel* readout = nullptr;
    std::optional<std::int64_t> readoutFrame;
    std::optional<TimeRange> hintPoints;
    bool isLooping = false;

    // The stack preview: the selects in playing order, the one playing, the
    // boundary half a frame before its end that the tick watches for, the
    // item the end of the media moves on from, the hold of a select that can
    // only be shown, and the clip the player holds for the preview.
    struct PreviewItem {
        Clip clip;
        TimeRange range;
        Shot shot;
    };
    struct PreviewBoundary {
        int index = 0;
        double seconds = 0;
    };
    std::vector<PreviewItem> previewItems;
    int previewIndex = 0;
    std::optional<PreviewBoundary> previewBoundary;
    std::optional<int> endObserver;
    QTimer* previewHold = nullptr;
    std::optional<ClipID> previewClip;
    bool isPreviewing = false;

    // Elapsed seconds of the whole stack and the item playing.
    std::function<void(double elapsed, int index)> onPreviewProgress;
    std::function<void()> onPreviewEnd;
    std::function<void(RangeID, double in, double out)> onTrimShown;
    std::function<void(const StackItem&)> onRevealSource;
    std::function<void()> onFocus;
    std::function<void(const Clip&, double seconds)> onPlayhead;
    // What the window drags out: the item of one shot and its range.
    std::function<std::optional<DragItem>(ShotID, TimeRange)> dragItem;

    // Room kept free at the bottom for the drawer.
    int bottomInset() const { return bottomInset_; }
    void setBottomInset(int inset);

    std::vector<std::filesystem::path> ejecting;
    std::optional<Clip> offlineClip;
    std::optional<std::int64_t> paintedPoint;
    std::optional<Clip> stagedClip;
    std::optional<Shot> stagedShot;
    std::optional<std::filesystem::path> stagedSource;
    // The shown result's shot once its file is in the player (a new item
    // starts paused, so a play asked for before then is lost), and who
    // hears when one is.
    std::optional<ShotID> readyShot;
    std::function<void(ShotID)> onReady;
    bool isRestoringDivider = false;
    bool hasKeyboard = false;
    // The window's keyboard is on the viewer: the range bar shows it.
    void setHasKeyboard(bool on);
    bool appliedDefaultDivider = false;
    // The select shown in place of a result.
    std::shared_ptr<const StackItem> shownItem;

    std::optional<double> walkRate;
    QTimer* walkTimer = nullptr;
    double walkPosition = 0;
    double walkClock = 0;
    std::optional<ClipID> walkClip;
    std::optional<std::int64_t> stepTarget;
    std::optional<double> pendingScrub;
    bool isScrubbing = false;

    // Showing a result. An absent result empties the viewer; a range
    // becomes the marks and the start.
    void showResult(const std::optional<ShotResult>& result, const std::optional<TimeRange>& range = std::nullopt);
    void restoreStageDivider();
    void rememberStageHeight();

    // Staging: the one way a clip reaches the player or the backdrop.
    void stageClip(const Clip& clip, const Shot& shot, std::function<bool()> stillWanted, double start,
                   std::function<void(StageOutcome)> done);
    bool canUseFile(const std::filesystem::path& file) const;

    // Drives and offline clips.
    void volumeWillUnmount(const std::filesystem::path& volume);
    void volumeDidUnmount(const std::filesystem::path& volume);
    void volumesMounted();
    void restage(bool letGo);
    void paintOfflineFrame(double seconds);

    // Transport.
    void togglePlay();
    void playAtRate(double rate);
    void walkTick();
    void stopWalking();
    void stepFrames(std::int64_t frames);
    void seekToFrame(std::int64_t frame);
    void pumpScrub();
    // Exact, dropping a waiting scrub.
    void seekExactly(double seconds);
    // The frame a time falls in.
    std::int64_t frameOf(double seconds) const;
    // The clip on screen: the result's, else the shown select's.
    std::optional<Clip> clipOnScreen() const;

    // Marks, looping and the readout.
    void markIn();
    void markOut();
    void markShot();
    void clearMarks();
    void goToIn();
    void goToOut();
    void setMarks(double in, double out, bool commit);
    void markWords(TimeRange anchor, TimeRange end, bool commit);
    std::optional<TimeRange> markedRange() const;
    double markPoint(bool out) const;
    void rememberMarks();
    std::optional<TimeRange> loopRange() const;
    void toggleLoop();
    // "transport.loop" and the loop button: flips looping, nothing more.
    void flipLooping();
    void updateReadout(bool force, double seconds);
    static std::string timecodeText(const Clip& clip, double seconds, double frameDuration);

    // The stack preview.
    void startStackPreview(std::vector<PreviewItem> items, int index);
    void playPreviewItem(double offset);
    void advancePreview(int index);
    bool isCurrentPreviewItem(int index) const;
    void holdPreviewItem(std::function<void()> advance, double start, double remaining);
    void seekPreview(double elapsed);
    void stopStackPreview();
    // Ends a running stack preview, pausing the player.
    void endStackPreview();

    // The transcript and stack items.
    void loadTranscript(const std::optional<Clip>& clip);
    void reloadTranscript();
    void showStackItem(const Range& range, const Clip& clip, const Shot& shot);
    void goToSourceShot();
    // The frame on screen, upright at the clip's size, and where the
    // picture lies in the window; none when nothing is on screen.
    struct FrameImage {
        QRect rect;
        QImage picture;
    };
    std::optional<FrameImage> currentFrameImage() const;

    // Tags, notes and labels of what is shown. A load answers only while
    // its clip or shot is still the one shown.
    void loadTags(std::optional<ClipID> clip);
    void loadNotes(std::optional<ShotID> shot);
    void showTags(std::vector<std::string> list);
    void showNotes(const std::vector<Annotation>& notes);
    // "clip.tag": the clip's tags as one line to rewrite.
    void editTags();
    void commitTags();
    void closeTagEditor();
    // "note.type": a new note on the marked range, or on the whole shot.
    void typeNote();
    void showLabels(const std::vector<std::string>& labels);
    // The pointer entered the label chips: asks once per shown result.
    void explainLabels();
    void applyExplanation(const std::map<std::string, std::vector<LabelScore>>& answer);
    // The shot on screen: the result's, else the shown select's.
    std::optional<Shot> shotOnScreen() const;

    // Alternates.
    void fetchAlternates(ShotID shot, std::optional<TimeRange> range, std::vector<ShotID> takes);
    void setAlternates(std::vector<Alternate> list);
    void pickAlternate(int index);
    void cycleAlternate(int offset);
    // One tick of the periodic time observer, at the player's time.
    void tick();
    // The player's time (0 when not finite).
    double playerTime() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The view tree, block by block.
    void loadView();
    void loadStripRow();
    void loadTagEditor();
    void loadNotesBar();
    void loadAlternatesStrip();
    void loadClickCatcher();
    void loadPlaceholder();
    void loadVolume();
    void wireRangeBar();
    void loadSplit();
    void loadTimers();
    // The steps of showResult: the marks the result comes with, the same
    // shot shown again, an empty viewer and a new shot.
    void takeMarks(const std::optional<ShotResult>& result, const std::optional<TimeRange>& range, bool same);
    void showAgain(const ShotResult& result, const std::optional<TimeRange>& range, bool movedHit);
    void showNothing();
    void showNewResult(const ShotResult& result, const std::optional<TimeRange>& range);
    // The steps of stageClip: a photo, the file or audio copy into the
    // player, the track's geometry once read, an audio clip's waveform.
    void stagePhoto(const Clip& clip, std::function<bool()> stillWanted, std::function<void(StageOutcome)> done);
    void loadSource(const std::filesystem::path& source, const Clip& clip, const Shot& shot, bool usable, double start,
                    std::function<bool()> stillWanted, std::function<void(StageOutcome)> done);
    void applyGeometry(const VideoGeometry& geometry, const Clip& clip, bool usable);
    void showWaveform(const Clip& clip, const Shot& shot, std::function<bool()> stillWanted,
                      std::function<void(StageOutcome)> done);
    // Loads the alternates of what is now shown: none without a shot.
    void reloadAlternates(std::optional<ShotID> shot, std::optional<TimeRange> range, std::vector<ShotID> takes);
    void loadAlternatePictures();
    void armPreviewItem(int index, const PreviewItem& item, double offset);
    void clearLabels();
    void setNotesHeight(int height);
    void placeStage();
    void syncRangeBar();
    void writeTitle(const ShotResult& result);
    void refreshRangeBar(double duration, const Shot& shot);
    void clearBackdrop();
    // Gives the file of the staged clip back.
    void releaseFile();
    void itemEnded();
    std::optional<DragItem> dragOfCurrent() const;
    double uptime() const;

    int bottomInset_ = 0;
    QElapsedTimer clock_;
    // The studio's proxy layout, as the last staging found it.
    std::optional<ProxyLayout> proxyLayout_;
    // The picture of the alternate loading now.
    std::shared_ptr<void> pictureLoad_;
    std::uint64_t pictureList_ = 0;
    std::size_t pictureIndex_ = 0;
    std::shared_ptr<std::function<void(std::size_t)>> pictureChain_;
    // The hold of a still select: its clock and what it moves on with.
    QElapsedTimer holdClock_;
    std::function<void()> holdStep_;
};

// The next rate of the shuttle one way: 1, 2, 4, 8, 8... while already
// going that way at normal speed or more, else 1.
double nextShuttleRate(bool forward, double current);
// The large step in frames: its frames, or its seconds at the frame
// duration rounded half away from zero; never below 1.
std::int64_t stepFrameCount(const StepSize& step, double frameDuration);
// Whether the file lies on the volume, by their paths; never on "/".
bool isOnVolume(const std::filesystem::path& file, const std::filesystem::path& volume);

} // namespace tarnix
