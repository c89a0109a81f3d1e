/*
 * Builds the viewer's widgets, joins them to the parts that act on them and keeps them in step
 * with the player. User input arrives through callbacks set while loading and goes on to the
 * transport, marks, alternates or host. A timer calls tick about 30 times a second to send the
 * playhead to the views and host, then to move a preview or loop along; itemEnded does the latter
 * when the player reaches an item's end. The heights of the alternates strip and the notes decide
 * how much room placeStage leaves for the picture.
 */
#include "app/viewer/viewer_controller.h"
#include "app/kit/style_colours.h"
#include "core/stacks/export_timeline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/keys/bound_chord.h"
#include "app/kit/accessible_role.h"
#include "app/kit/chip.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/link/studio_link.h"
#include "app/viewer/alternates_strip.h"
#include "app/viewer/inline_editor.h"
#include "app/viewer/media_backdrop.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/player_view.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/strip_row_layout.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controls.h"
#include "app/viewer/viewer_host.h"

namespace tarnix {

namespace {

// Places the stage's column whenever the stage changes size.
class StageLayout final : public QObject {
public:
    // The stage is both the parent and the widget watched, so the filter is deleted with it and
    // needs no other owner.
    StageLayout(QWidget& stage, std::function<void()> place) : QObject(&stage), place_(std::move(place)) {
        stage.installEventFilter(this);
    }

protected:
    // Qt has already set the new size when a Resize event gets here, so place_ can read it from
    // the widget. Returning false lets the stage handle the event too.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) place_();
        return false;
    }

private:
    std::function<void()> place_;
};

} // namespace

// Members are built in the order the class declares them, so player must be declared before
// transport and marks, which dereference it here. The alternates take this object twice, as
// receiver of answers and as listener.
ViewerController::ViewerController(StudioLink& studio, ViewerHost& host, QWidget* parent)
    : QWidget(parent), player(new MpvPlayer(this)), transport(*player, state),
      marks(state, views, transport, *player, host), labels(studio, *this, state, views),
      alternates(studio, *this, state, views, host, *this), studio(studio), host_(host) {
    loadView();
}

ViewerController::~ViewerController() {
    // The player's callbacks reach into the views; they go first.
    player->onEnd = {};
    player->onFrame = {};
    // The timers are children of this widget, deleted only by the base destructor, after the
    // members that their ticks use are gone.
    timeObserver->stop();
    previewHold->stop();
}

// The order matters: the stage is the parent of the other views, raising needs the stacked views
// to exist, and the StageLayout goes in after them because placeStage uses the views without null
// checks.
void ViewerController::loadView() {
    views.stage = new QWidget;
    views.stage->resize(640, 480);
    views.playerView = new PlayerView(*player, views.stage);
    views.rangeBar = new RangeBar(views.stage);
    loadStripRow();
    loadTagEditor();
    loadNotesBar();
    loadAlternatesStrip();
    loadClickCatcher();
    loadPlaceholder();
    views.backdrop = new MediaBackdrop(views.stage);
    views.volumeControl = new VolumeControl(views.stage);
    views.loopToggle = new LoopToggle(views.stage);
    // Front to back: loop, volume, placeholder, backdrop, click catcher,
    // the picture.
    for (QWidget* view : std::initializer_list<QWidget*>{views.playerView, views.clickCatcher, views.backdrop,
                                                         views.placeholder, views.volumeControl, views.loopToggle})
        view->raise();
    loadVolume();
    views.loopToggle->onTap = [this] { marks.flipLooping(); };
    wireRangeBar();
    loadSplit();
    new StageLayout(*views.stage, [this] { placeStage(); });
    loadTimers();
    player->onEnd = [this] { itemEnded(); };

    views.loopToggle->hide();
    views.volumeControl->hide();
    views.rangeBar->hide();
}

void ViewerController::loadStripRow() {
    views.stripRow = new QWidget(views.stage);
    views.strip = new TitleStrip(views.stripRow);
    views.tagChips = new QWidget(views.stripRow);
    auto* tagRow = new QHBoxLayout(views.tagChips);
    tagRow->setContentsMargins(0, 0, 0, 0);
    tagRow->setSpacing(4);
    views.labelChips = new HoverStack(Qt::Horizontal, 12, views.stripRow);
    views.labelChips->onEnter = [this] { labels.explain(); };
    views.readout = new ElidedLabel({}, Qt::ElideRight, views.stripRow);
    views.readout->setFont(Theme::monoFont());
    views.readout->setStyleSheet(colourStyle(Theme::secondary().resolve()));
    views.readout->setAccessibleName("Timecode");
    views.sourceChip = new Chip("source", std::string("arrow.uturn.backward"), false, Theme::accent(), false,
                                Theme::bodyFont(), views.stripRow);
    views.sourceChip->setAccessibleName("source");
    QString tip = "Open the source shot";
    if (const std::optional<KeyChord> chord = boundChord("stack.revealSource", KeyContext::any))
        tip += " (" + chord->displayText() + ")";
    views.sourceChip->setToolTip(tip);
    views.sourceChip->hide();
    views.sourceChip->onTap = [this] { goToSourceShot(); };
    new StripRowLayout(*views.stripRow,
                       {views.strip, views.tagChips, views.labelChips, views.readout, views.sourceChip}, 8);
}

void ViewerController::loadTagEditor() {
    views.tagEditor = new InlineEditor(views.stage);
    views.tagEditor->setPlaceholderText("tags, separated by commas");
    views.tagEditor->onReturn = [this] { commitTags(); };
    views.tagEditor->onEscape = [this] { closeTagEditor(); };
    // A Return hides the editor first, so its lost focus commits nothing.
    views.tagEditor->onEditingEnded = [this] {
        // Focus lost while the editor still shows commits the tags, as Return does.
        if (views.tagEditor->isVisible()) commitTags();
    };
}

void ViewerController::loadNotesBar() {
    views.notesBar = new NotesBar(views.stage);
    views.notesBar->onSeek = [this](double seconds) { transport.seekExactly(seconds); };
    views.notesBar->onEditRequested = [this](AnnotationID id) { views.notesBar->beginEditing(id); };
    views.notesBar->onCommit = [this](AnnotationID id, const std::string& text) { host_.noteEdited(id, text); };
    views.notesBar->onDelete = [this](AnnotationID id) { host_.noteDeleted(id); };
    views.notesBar->onCreate = [this](TimeRange range, const std::string& text) {
        const std::optional<Shot> shot = state.shotOnScreen();
        // A note is created on a shot, so with none on screen the text goes no further.
        if (shot) host_.noteCreated(shot->id, range, text);
    };
    views.notesBar->onEditingChanged = [this](bool editing) {
        // Editing counts as well as notes, so a first note has a bar to be typed in.
        setNotesHeight(editing || !views.notesBar->notes.empty() ? 22 : 0);
    };
}

void ViewerController::loadAlternatesStrip() {
    views.alternatesStrip = new AlternatesStrip(views.stage);
    views.alternatesStrip->hide();
    views.alternatesStrip->onPick = [this](int index) { alternates.pick(index); };
    views.alternatesStrip->dragOut = [this](int index) -> std::optional<DragItem> {
        // The list can change after this callback is set, so the index is checked at the time of
        // the drag.
        if (index < 0 || static_cast<std::size_t>(index) >= state.alternates().size()) return std::nullopt;
        const Alternate& alternate = state.alternates()[static_cast<std::size_t>(index)];
        return host_.dragItem(alternate.shot.id, alternate.range);
    };
}

void ViewerController::loadClickCatcher() {
    views.clickCatcher = new ClickCatcher(views.stage);
    views.clickCatcher->onClick = [this] {
        host_.focusViewer();
        transport.togglePlay();
    };
    views.clickCatcher->onPress = [this] { transport.togglePlay(); };
    views.clickCatcher->dragOut = [this] { return dragOfCurrent(); };
}

void ViewerController::loadPlaceholder() {
    views.placeholder = new QWidget(views.stage);
    applySurface(*views.placeholder, Theme::black(), Theme::hairline(), 6);
    auto* empty = new QVBoxLayout(views.placeholder);
    empty->setSpacing(8);
    empty->addStretch(1);
    auto* film = new QLabel(views.placeholder);
    film->setPixmap(systemSymbol("film", 28, Theme::tertiary().resolve(), SymbolWeight::light));
    auto* none = new QLabel("No shot selected", views.placeholder);
    none->setFont(Theme::bodyFont());
    none->setStyleSheet(colourStyle(Theme::tertiary().resolve()));
    empty->addWidget(film, 0, Qt::AlignHCenter);
    empty->addWidget(none, 0, Qt::AlignHCenter);
    empty->addStretch(1);
}

void ViewerController::loadVolume() {
    {
        const auto defaults = userDefaults();
        bool isNumber = false;
        const double stored = defaults->value("playerVolume").toDouble(&isNumber);
        // A missing setting, or one that is not a finite number, gives full volume; a stored 0 is
        // a number and stays 0.
        player->setVolume(isNumber && std::isfinite(stored) ? static_cast<float>(stored) : 1.0f);
        player->setMuted(defaults->value("playerMuted", false).toBool());
    }
    // Read back from the player, so that the control shows the volume it really holds.
    views.volumeControl->volume = player->volume();
    views.volumeControl->muted = player->muted();
    views.volumeControl->showVolume(player->volume());
    views.volumeControl->refresh();
    // Set last, so that filling in the control above cannot write to the settings.
    views.volumeControl->onChange = [this](float volume, bool muted) {
        player->setVolume(volume);
        player->setMuted(muted);
        const auto defaults = userDefaults();
        defaults->setValue("playerVolume", static_cast<double>(volume));
        defaults->setValue("playerMuted", muted);
    };
}

void ViewerController::wireRangeBar() {
    views.rangeBar->onSeek = [this](double seconds, bool scrubbing) {
        host_.focusViewer();
        if (scrubbing)
            transport.scrub(seconds);
        else
            transport.seekExactly(seconds);
    };
    views.rangeBar->onMarks = [this](double in, double out, bool commit) { marks.setMarks(in, out, commit); };
    views.rangeBar->dragOut = [this] { return dragOfCurrent(); };
    views.rangeBar->onRange = [this](std::optional<TimeRange> range, bool marked) {
        // Spares the transcript a new marking when nothing changed. The transcript is made later,
        // in loadSplit, so this must not be called before loading is done.
        if (range == views.transcript->keptRange && marked == views.transcript->keptMarked) return;
        views.transcript->keptRange = range;
        views.transcript->keptMarked = marked;
        views.transcript->applyKept();
    };
}

void ViewerController::loadSplit() {
    stageSplit = new HairlineSplitView(Qt::Vertical, this);
    views.transcript = new TranscriptView;
    views.transcript->onSeek = [this](double seconds) { transport.seekExactly(seconds); };
    views.transcript->onSelectWords = [this](TimeRange first, TimeRange last, bool final) {
        marks.markWords(first, last, final);
    };
    stageSplit->addWidget(views.stage);
    stageSplit->addWidget(views.transcript);
    stageSplit->setCollapsible(0, false);
    stageSplit->setCollapsible(1, true);
    // The stage keeps its height as the split view changes size.
    stageSplit->setStretchFactor(0, 0);
    stageSplit->setStretchFactor(1, 1);
    views.stage->setMinimumHeight(150);
    // Qt sends splitterMoved when the handle moves, not when the split view is resized, so a
    // resized window does not count as a new choice of height.
    QObject::connect(stageSplit, &QSplitter::splitterMoved, this, [this] { rememberStageHeight(); });
}

void ViewerController::showPicked(const ShotResult& result) { showResult(result); }

void ViewerController::stripChanged() {
    // Read before placeStage, which may change it: the strip takes its height from the room left
    // for the picture. A player that is running or has a seek in flight will draw a new frame
    // anyway and is not sought again.
    const QSize picture = views.playerView->size();
    placeStage();
    // A paused player drawn anew at another size draws black until its next
    // frame: the frame on screen is sought again.
    if (views.playerView->size() != picture && player->item() && player->rate() == 0 && player->seeksInFlight() == 0)
        player->seek(player->currentTime());
}

void ViewerController::placeStage() {
    const int wide = views.stage->width();
    // The picture is 16:9 unless the rows below need the room. A stage of 800 by 600 without strip
    // or notes has 70 below, so the picture gets min(450, 530) = 450. With a strip of 62 and notes
    // of 22, below is 154 and the picture shrinks to 446.
    const int below = 8 + 32 + 8 + 22 + alternates.height() + notesHeight;
    const int high = std::max(0, std::min(static_cast<int>(std::lround(wide * 0.5625)), views.stage->height() - below));
    const QRect picture(0, 0, wide, high);
    for (QWidget* view :
         std::initializer_list<QWidget*>{views.playerView, views.clickCatcher, views.placeholder, views.backdrop})
        view->setGeometry(picture);
    // QRect::bottom() is the last row inside the rectangle, hence each + 1. For a picture 450 high
    // it is 449, so the bar starts at 458 and ends before 490, and the strip row starts at 498.
    views.rangeBar->setGeometry(0, picture.bottom() + 1 + 8, wide, 32);
    views.stripRow->setGeometry(0, views.rangeBar->geometry().bottom() + 1 + 8, wide, 22);
    views.tagEditor->setGeometry(views.stripRow->geometry());
    // A hidden strip has height 0, so the notes bar below moves up against the strip row.
    views.alternatesStrip->setGeometry(0, views.stripRow->geometry().bottom() + 1, wide, alternates.height());
    views.notesBar->setGeometry(0, views.alternatesStrip->geometry().bottom() + 1, wide, notesHeight);
    const QSize volume = views.volumeControl->sizeHint();
    // The volume control sits 12 pixels in from the picture's bottom right corner, the loop toggle
    // as far in from its bottom left.
    views.volumeControl->setGeometry(picture.right() + 1 - 12 - volume.width(),
                                     picture.bottom() + 1 - 12 - volume.height(), volume.width(), volume.height());
    const QSize loop = views.loopToggle->sizeHint();
    views.loopToggle->setGeometry(12, picture.bottom() + 1 - 12 - loop.height(), loop.width(), loop.height());
}

void ViewerController::loadTimers() {
    const auto precise = [this](int interval) {
        auto* timer = new QTimer(this);
        timer->setInterval(interval);
        timer->setTimerType(Qt::PreciseTimer);
        return timer;
    };
    // Whole-number division gives 33 ms. This timer runs from the start, paused or not, while
    // previewHold is only set up here.
    timeObserver = precise(1000 / 30);
    QObject::connect(timeObserver, &QTimer::timeout, this, [this] { tick(); });
    timeObserver->start();
    previewHold = precise(100);
    QObject::connect(previewHold, &QTimer::timeout, this, [this] {
        // A step may end the hold, which lets go of the step itself.
        if (const std::function<void()> step = holdStep_) step();
    });
}

void ViewerController::setBottomInset(int inset) {
    bottomInset_ = inset;
    // The split view is placed by hand, here and in resizeEvent. An inset taller than the widget
    // gives it height 0, not a negative one.
    stageSplit->setGeometry(0, 0, width(), std::max(0, height() - bottomInset_));
}

void ViewerController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    stageSplit->setGeometry(0, 0, width(), std::max(0, height() - bottomInset_));
    // Comes after the split view has its new height, since the divider is placed within it.
    restoreStageDivider();
}

void ViewerController::setHasKeyboard(bool on) { views.rangeBar->setHasKeyboard(on); }

std::optional<DragItem> ViewerController::dragOfCurrent() const {
    if (!state.current()) return std::nullopt;
    // The marked range is what gets dragged; without one there is no drag, even with a shot on
    // screen.
    const std::optional<TimeRange> range = state.markedRange();
    if (!range) return std::nullopt;
    return host_.dragItem(state.current()->shot.id, *range);
}

// The views and the host are told the time first, paused or not, because the preview and loop
// checks at the end return early.
void ViewerController::tick() {
    const double t = transport.playerTime();
    views.rangeBar->setPlayhead(t);
    marks.updateReadout(false, t);
    if (state.current()) host_.playheadMoved(state.current()->clip, t);
    views.transcript->follow(t, player->rate() != 0, true);
    // A held still select paints and reports its own time; the player's,
    // which holds no item then, would pull both back to its start.
    const bool holding = previewHold->isActive();
    if (state.staged().offline && !holding) paintOfflineFrame(t);
    if (state.staged().shot && state.staged().shot->range.duration() > 0 && views.backdrop->isVisible() &&
        views.backdrop->waveform->isVisible()) {
        WaveformView& waveform = *views.backdrop->waveform;
        const double progress = (t - state.staged().shot->range.start) / state.staged().shot->range.duration();
        const double levels = waveform.levels.size() < 2 ? 1.0 : static_cast<double>(waveform.levels.size());
        // Repaints only when the playhead enters another level. With 100 levels over a shot of 10
        // s that starts at 5 s, going from 7.04 to 7.07 stays in level 20 and paints nothing,
        // while 7.12 falls in level 21 and does.
        const bool crossed = std::floor(progress * levels) != std::floor(waveform.progress * levels);
        waveform.progress = progress;
        if (crossed) waveform.update();
    }
    // A stack preview reports its own progress, and never loops.
    if (state.isPreviewing()) {
        if (holding || state.preview().index < 0 ||
            static_cast<std::size_t>(state.preview().index) >= state.preview().items.size())
            return;
        // Past the boundary the preview moves on at once, and this tick reports no progress for
        // the item being left.
        if (state.preview().boundary && t >= state.preview().boundary->seconds)
            return advancePreview(state.preview().boundary->index);
        const PreviewItem& item = state.preview().items[static_cast<std::size_t>(state.preview().index)];
        // The time within the item is added to what previewBefore gives. If that is 8 s and the
        // item starts at 20 s, t = 21.5 reports 9.5; t = 19.9, just short of the start, reports 8
        // and not 7.9.
        host_.previewProgressed(state.previewBefore(state.preview().index) + std::max(t - item.range.start, 0.0),
                                state.preview().index);
        return;
    }
    // A paused playhead is left where it stands, even beyond the loop's out.
    if (player->rate() == 0) return;
    if (const std::optional<double> restart = state.loopRestart(t)) transport.seekExactly(*restart);
}

void ViewerController::itemEnded() {
    // In a preview, the end of the item moves on to the index held in endObserver; without one,
    // nothing happens here.
    if (state.isPreviewing() && state.preview().endObserver) return advancePreview(*state.preview().endObserver);
    // The player pauses at the end of the item, where a loop ending on the
    // clip's last frame would never see its out: looping starts it over.
    if (!state.isLooping() || state.isPreviewing()) return;
    const std::optional<TimeRange> loop = state.loopRange();
    // An empty or reversed range is refused, as it would end again as soon as it was started over.
    if (!loop || !(loop->start < loop->end)) return;
    // The seek goes before play, so that playing resumes from the loop's start and not from the
    // end of the item.
    transport.seekExactly(loop->start);
    player->play();
}

} // namespace tarnix
