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
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/keys/keymap.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/viewer_alternates.h"
#include "app/viewer/viewer_labels.h"
#include "app/viewer/viewer_marks.h"
#include "app/viewer/viewer_state.h"
#include "app/viewer/viewer_transport.h"
#include "app/viewer/viewer_views.h"
#include "core/footage/clip_access.h"
#include "domain/editorial/annotation.h"
#include "domain/editorial/stack.h"
#include "domain/editorial/take_ranking.h"
#include "domain/search/shot_result.h"
#include "media/proxy_layout.h"

namespace tarnix {

class HairlineSplitView;
class MpvPlayer;
class StudioLink;
class ViewerHost;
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
// for a gesture is said by its operations below and by its parts (the
// transport, the marks, the labels and the alternates), each made with only
// what it uses; the window routes keys to them and answers the viewer as its
// host.
class ViewerController final : public QWidget, private ViewerAlternates::Listener {
public:
    ViewerController(StudioLink& studio, ViewerHost& host, QWidget* parent = nullptr);
    ~ViewerController() override;

    MpvPlayer* const player;
    // The view tree, built in loadView.
    ViewerViews views;
    // What is shown and marked, staged and loaded, and what follows from it.
    ViewerState state;
    using PreviewItem = ViewerState::PreviewItem;
    // Play, shuttle, steps and scrubs of the player.
    ViewerTransport transport;
    // Marks, looping and the readout.
    ViewerMarks marks;
    // The label chips and their explanation.
    ViewerLabels labels;
    // The other takes and angles of the shot on screen.
    ViewerAlternates alternates;
    // The staged clip's file, held open while it plays.
    std::optional<ClipAccess::Scoped> scoped;

    // Room kept free at the bottom for the drawer.
    void setBottomInset(int inset);
    // The window's keyboard is on the viewer: the range bar shows it.
    void setHasKeyboard(bool on);

    // Showing a result. An absent result empties the viewer; a range
    // becomes the marks and the start.
    void showResult(const std::optional<ShotResult>& result, const std::optional<TimeRange>& range = std::nullopt);

    // Drives and offline clips.
    void volumeWillUnmount(const std::filesystem::path& volume);
    void volumeDidUnmount(const std::filesystem::path& volume);
    void volumesMounted();

    // The stack preview.
    void startStackPreview(std::vector<PreviewItem> items, int index);
    void seekPreview(double elapsed);
    void stopStackPreview();
    // Ends a running stack preview, pausing the player.
    void endStackPreview();

    // The transcript and stack items.
    void reloadTranscript();
    // Reads the shown clip's transcript again after the index changed, as
    // its speech stage may have written it since; the pane changes only
    // when the words did.
    void rereadTranscript();
    void showStackItem(const Range& range, const Clip& clip, const Shot& shot);
    // From the select shown to the shot it was cut from; nothing while a
    // search result, or nothing, is shown.
    void goToSourceShot();
    // The frame on screen, upright at the clip's size, and where the
    // picture lies in the window; none when nothing is on screen.
    struct FrameImage {
        QRect rect;
        QImage picture;
    };
    std::optional<FrameImage> currentFrameImage() const;

    // Tags and notes of what is shown. A load answers only while
    // its clip or shot is still the one shown.
    void loadTags(std::optional<ClipID> clip);
    // The tags of the clip on screen read again, after they may have changed.
    void reloadShownTags();
    void loadNotes(std::optional<ShotID> shot);
    // "clip.tag": the clip's tags as one line to rewrite.
    void editTags();
    // "note.type": a new note on the marked range, or on the whole shot.
    void typeNote();

    // One tick of the periodic time observer, at the player's time.
    void tick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    StudioLink& studio;
    ViewerHost& host_;
    // The name a clip goes by on screen: its file's, without the extension.
    static QString displayName(const Clip& clip);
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
    bool appliedDefaultDivider = false;
    void restoreStageDivider();
    void rememberStageHeight();
    // Staging: the one way a clip reaches the player or the backdrop.
    void stageClip(const Clip& clip, const Shot& shot, std::function<bool()> stillWanted, double start,
                   std::function<void(StageOutcome)> done);
    bool canUseFile(const std::filesystem::path& file) const;
    void restage(bool letGo);
    void paintOfflineFrame(double seconds);
    void playPreviewItem(double offset);
    void advancePreview(int index);
    bool isCurrentPreviewItem(int index) const;
    void holdPreviewItem(std::function<void()> advance, double start, double remaining);
    void loadTranscript(const std::optional<Clip>& clip);
    void showTranscript(std::vector<TranscriptSegment> segments, const QString& emptyText);
    void showTags(std::vector<std::string> list);
    void showNotes(const std::vector<Annotation>& notes);
    void commitTags();
    void closeTagEditor();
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
    void armPreviewItem(int index, const PreviewItem& item, double offset);
    void setNotesHeight(int height);
    void placeStage();
    void writeTitle(const ShotResult& result);
    // A select's title: its clip, its in and out points and its length.
    void writeTitle(const Clip& clip, const TimeRange& select);
    void refreshRangeBar(double duration, const Shot& shot);
    void clearBackdrop();
    // Gives the file of the staged clip back.
    void releaseFile();
    void itemEnded();
    std::optional<DragItem> dragOfCurrent() const;
    void showPicked(const ShotResult& result) override;
    void stripChanged() override;

    int bottomInset_ = 0;
    // The studio's proxy layout, as the last staging found it.
    std::optional<ProxyLayout> proxyLayout_;
    // The hold of a still select: its clock and what it moves on with.
    QElapsedTimer holdClock_;
    std::function<void()> holdStep_;
};

} // namespace tarnix
