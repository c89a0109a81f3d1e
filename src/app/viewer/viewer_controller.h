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
#include "app/viewer/viewer_state.h"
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
    Chip* sourceChip = nullptr;
    NotesBar* notesBar = nullptr;
    // The notes bar's and the tag editor's changes, for the window to store.
    std::function<void(AnnotationID, const std::string& text)> onNoteEdited;
    std::function<void(AnnotationID)> onNoteDeleted;
    std::function<void(ShotID, TimeRange, const std::string& text)> onNoteCreated;
    std::function<void(ClipID, const std::vector<std::string>& tags)> onTagsEdited;
    // The other takes and angles of the shot on screen.
    AlternatesStrip* alternatesStrip = nullptr;
    int alternatesHeight = 0;
    // Pictures of shots for the strip: calls ready with the picture (null
    // when none could be made) unless the returned token was let go first.
    using PictureProvider = std::function<std::shared_ptr<void>(const Shot& shot, const Clip& clip,
                                                                std::function<void(const QImage&)> ready)>;
    PictureProvider picture;
    TranscriptView* transcript = nullptr;
    VolumeControl* volumeControl = nullptr;
    LoopToggle* loopToggle = nullptr;
    QWidget* placeholder = nullptr;
    QWidget* stage = nullptr;
    MediaBackdrop* backdrop = nullptr;

    std::optional<ClipAccess::Scoped> scoped;
    QLabel* readout = nullptr;

    // What is shown and marked, staged and loaded, and what follows from it.
    ViewerState state;
    using PreviewItem = ViewerState::PreviewItem;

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

    // The shown result's shot is in the player.
    std::function<void(ShotID)> onReady;
    // The window's keyboard is on the viewer: the range bar shows it.
    void setHasKeyboard(bool on);

    // Showing a result. An absent result empties the viewer; a range
    // becomes the marks and the start.
    void showResult(const std::optional<ShotResult>& result, const std::optional<TimeRange>& range = std::nullopt);

    // Drives and offline clips.
    void volumeWillUnmount(const std::filesystem::path& volume);
    void volumeDidUnmount(const std::filesystem::path& volume);
    void volumesMounted();

    // Transport.
    void togglePlay();
    void playAtRate(double rate);
    void stopWalking();
    void stepFrames(std::int64_t frames);
    void seekToFrame(std::int64_t frame);
    // Exact, dropping a waiting scrub.
    void seekExactly(double seconds);

    // Marks, looping and the readout.
    void markIn();
    void markOut();
    void markShot();
    void clearMarks();
    void goToIn();
    void goToOut();
    void setMarks(double in, double out, bool commit);
    void toggleLoop();
    // "transport.loop" and the loop button: flips looping, nothing more.
    void flipLooping();

    // The stack preview.
    void startStackPreview(std::vector<PreviewItem> items, int index);
    void seekPreview(double elapsed);
    void stopStackPreview();
    // Ends a running stack preview, pausing the player.
    void endStackPreview();

    // The transcript and stack items.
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
    // "clip.tag": the clip's tags as one line to rewrite.
    void editTags();
    // "note.type": a new note on the marked range, or on the whole shot.
    void typeNote();
    void applyExplanation(const std::map<std::string, std::vector<LabelScore>>& answer);

    // Alternates.
    void setAlternates(std::vector<Alternate> list);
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
    int notesHeight = 0;
    HairlineSplitView* stageSplit = nullptr;
    // The periodic time observer, 1/30 s.
    QTimer* timeObserver = nullptr;
    QTransform videoTransform;
    QTimer* previewHold = nullptr;
    bool isRestoringDivider = false;
    bool hasKeyboard = false;
    bool appliedDefaultDivider = false;
    QTimer* walkTimer = nullptr;
    void restoreStageDivider();
    void rememberStageHeight();
    // Staging: the one way a clip reaches the player or the backdrop.
    void stageClip(const Clip& clip, const Shot& shot, std::function<bool()> stillWanted, double start,
                   std::function<void(StageOutcome)> done);
    bool canUseFile(const std::filesystem::path& file) const;
    void restage(bool letGo);
    void paintOfflineFrame(double seconds);
    void walkTick();
    void pumpScrub();
    void markWords(TimeRange anchor, TimeRange end, bool commit);
    void updateReadout(bool force, double seconds);
    void playPreviewItem(double offset);
    void advancePreview(int index);
    bool isCurrentPreviewItem(int index) const;
    void holdPreviewItem(std::function<void()> advance, double start, double remaining);
    void loadTranscript(const std::optional<Clip>& clip);
    void showTags(std::vector<std::string> list);
    void showNotes(const std::vector<Annotation>& notes);
    void commitTags();
    void closeTagEditor();
    void showLabels(const std::vector<std::string>& labels);
    // The pointer entered the label chips: asks once per shown result.
    void explainLabels();
    void fetchAlternates(ShotID shot, std::optional<TimeRange> range, std::vector<ShotID> takes);
    void pickAlternate(int index);
    // The steps of showResult: the same shot shown again, an empty viewer
    // and a new shot.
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

// The large step in frames: its frames, or its seconds at the frame
// duration rounded half away from zero; never below 1.
std::int64_t stepFrameCount(const StepSize& step, double frameLength);

} // namespace tarnix
