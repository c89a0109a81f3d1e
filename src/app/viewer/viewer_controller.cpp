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

#include "app/keys/menu_pieces.h"
#include "app/kit/accessible_role.h"
#include "app/kit/chip.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/media_backdrop.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/link/studio_link.h"
#include "app/viewer/alternates_strip.h"
#include "app/viewer/inline_editor.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/player_view.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controls.h"

namespace tarnix {

namespace {

// Places the stage's column whenever the stage changes size.
class StageLayout final : public QObject {
public:
    StageLayout(QWidget& stage, std::function<void()> place) : QObject(&stage), place_(std::move(place)) {
        stage.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) place_();
        return false;
    }

private:
    std::function<void()> place_;
};

} // namespace

ViewerController::ViewerController(StudioLink& studio, QWidget* parent)
    : QWidget(parent), studio(studio), player(new MpvPlayer(this)) {
    clock_.start();
    loadView();
}

ViewerController::~ViewerController() {
    // The player's callbacks reach into the views; they go first.
    player->onEnd = {};
    player->onFrame = {};
    timeObserver->stop();
    walkTimer->stop();
    previewHold->stop();
}

double ViewerController::uptime() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

void ViewerController::loadView() {
    stage = new QWidget;
    stage->resize(640, 480);
    playerView = new PlayerView(*player, stage);
    rangeBar = new RangeBar(stage);
    loadStripRow();
    loadTagEditor();
    loadNotesBar();
    loadAlternatesStrip();
    loadClickCatcher();
    loadPlaceholder();
    backdrop = new MediaBackdrop(stage);
    volumeControl = new VolumeControl(stage);
    loopToggle = new LoopToggle(stage);
    // Front to back: loop, volume, placeholder, backdrop, click catcher,
    // the picture.
    for (QWidget* view :
         std::initializer_list<QWidget*>{playerView, clickCatcher, backdrop, placeholder, volumeControl, loopToggle})
        view->raise();
    loadVolume();
    loopToggle->onTap = [this] { flipLooping(); };
    wireRangeBar();
    loadSplit();
    new StageLayout(*stage, [this] { placeStage(); });
    loadTimers();
    player->onEnd = [this] { itemEnded(); };

    loopToggle->hide();
    volumeControl->hide();
    rangeBar->hide();
}

void ViewerController::loadStripRow() {
    stripRow = new QWidget(stage);
    auto* row = new QHBoxLayout(stripRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    strip = new TitleStrip(stripRow);
    tagChips = new QWidget(stripRow);
    auto* tagRow = new QHBoxLayout(tagChips);
    tagRow->setContentsMargins(0, 0, 0, 0);
    tagRow->setSpacing(4);
    labelChips = new HoverStack(Qt::Horizontal, 12, stripRow);
    labelChips->onEnter = [this] { explainLabels(); };
    readout = new QLabel(stripRow);
    readout->setFont(Theme::monoFont());
    readout->setStyleSheet(colourStyle(Theme::secondary().resolve()));
    readout->setTextFormat(Qt::PlainText);
    readout->setAccessibleName("Timecode");
    sourceChip = new Chip("source", std::string("arrow.uturn.backward"), false, Theme::accent(), false,
                          Theme::bodyFont(), stripRow);
    sourceChip->setAccessibleName("source");
    QString tip = "Open the source shot";
    if (const std::optional<KeyChord> chord = boundChord("stack.revealSource", KeyContext::any))
        tip += " (" + chord->displayText() + ")";
    sourceChip->setToolTip(tip);
    sourceChip->hide();
    sourceChip->onTap = [this] {
        if (state.shownItem && onRevealSource) onRevealSource(*state.shownItem);
    };
    // When room runs out the label chips go first, then the tag chips; the
    // strip then cuts its middle, and the readout gives way last.
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(strip, 420);
    row->addWidget(tagChips);
    row->addWidget(labelChips);
    row->addStretch(1);
    row->addWidget(readout);
    row->addWidget(sourceChip);
}

void ViewerController::loadTagEditor() {
    tagEditor = new InlineEditor(stage);
    tagEditor->setPlaceholderText("tags, separated by commas");
    tagEditor->onReturn = [this] { commitTags(); };
    tagEditor->onEscape = [this] { closeTagEditor(); };
    // A Return hides the editor first, so its lost focus commits nothing.
    tagEditor->onEditingEnded = [this] {
        if (tagEditor->isVisible()) commitTags();
    };
}

void ViewerController::loadNotesBar() {
    notesBar = new NotesBar(stage);
    notesBar->onSeek = [this](double seconds) { seekExactly(seconds); };
    notesBar->onEditRequested = [this](AnnotationID id) { notesBar->beginEditing(id); };
    notesBar->onCommit = [this](AnnotationID id, const std::string& text) {
        if (onNoteEdited) onNoteEdited(id, text);
    };
    notesBar->onDelete = [this](AnnotationID id) {
        if (onNoteDeleted) onNoteDeleted(id);
    };
    notesBar->onCreate = [this](TimeRange range, const std::string& text) {
        const std::optional<Shot> shot = state.shotOnScreen();
        if (shot && onNoteCreated) onNoteCreated(shot->id, range, text);
    };
    notesBar->onEditingChanged = [this](bool editing) { setNotesHeight(editing || !notesBar->notes.empty() ? 22 : 0); };
}

void ViewerController::loadAlternatesStrip() {
    alternatesStrip = new AlternatesStrip(stage);
    alternatesStrip->hide();
    alternatesStrip->onPick = [this](int index) { pickAlternate(index); };
    alternatesStrip->dragOut = [this](int index) -> std::optional<DragItem> {
        if (index < 0 || static_cast<std::size_t>(index) >= state.alternates.size() || !dragItem) return std::nullopt;
        const Alternate& alternate = state.alternates[static_cast<std::size_t>(index)];
        return dragItem(alternate.shot.id, alternate.range);
    };
}

void ViewerController::loadClickCatcher() {
    clickCatcher = new ClickCatcher(stage);
    clickCatcher->onClick = [this] {
        if (onFocus) onFocus();
        togglePlay();
    };
    clickCatcher->onPress = [this] { togglePlay(); };
    clickCatcher->dragOut = [this] { return dragOfCurrent(); };
}

void ViewerController::loadPlaceholder() {
    placeholder = new QWidget(stage);
    applySurface(*placeholder, Theme::black(), Theme::hairline(), 6);
    auto* empty = new QVBoxLayout(placeholder);
    empty->setSpacing(8);
    empty->addStretch(1);
    auto* film = new QLabel(placeholder);
    film->setPixmap(systemSymbol("film", 28, Theme::tertiary().resolve(), SymbolWeight::light));
    auto* none = new QLabel("No shot selected", placeholder);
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
        player->setVolume(isNumber && std::isfinite(stored) ? static_cast<float>(stored) : 1.0f);
        player->setMuted(defaults->value("playerMuted", false).toBool());
    }
    volumeControl->volume = player->volume();
    volumeControl->muted = player->muted();
    volumeControl->showVolume(player->volume());
    volumeControl->refresh();
    volumeControl->onChange = [this](float volume, bool muted) {
        player->setVolume(volume);
        player->setMuted(muted);
        const auto defaults = userDefaults();
        defaults->setValue("playerVolume", static_cast<double>(volume));
        defaults->setValue("playerMuted", muted);
    };
}

void ViewerController::wireRangeBar() {
    rangeBar->onSeek = [this](double seconds, bool scrubbing) {
        if (onFocus) onFocus();
        if (scrubbing) {
            state.transport.pendingScrub = seconds;
            if (!state.transport.isScrubbing) pumpScrub();
        } else {
            seekExactly(seconds);
        }
    };
    rangeBar->onMarks = [this](double in, double out, bool commit) { setMarks(in, out, commit); };
    rangeBar->dragOut = [this] { return dragOfCurrent(); };
    rangeBar->onRange = [this](std::optional<TimeRange> range, bool marked) {
        if (range == transcript->keptRange && marked == transcript->keptMarked) return;
        transcript->keptRange = range;
        transcript->keptMarked = marked;
        transcript->applyKept();
    };
}

void ViewerController::loadSplit() {
    stageSplit = new HairlineSplitView(Qt::Vertical, this);
    transcript = new TranscriptView;
    transcript->onSeek = [this](double seconds) { seekExactly(seconds); };
    transcript->onSelectWords = [this](TimeRange first, TimeRange last, bool final) { markWords(first, last, final); };
    stageSplit->addWidget(stage);
    stageSplit->addWidget(transcript);
    stageSplit->setCollapsible(0, false);
    stageSplit->setCollapsible(1, true);
    // The stage keeps its height as the split view changes size.
    stageSplit->setStretchFactor(0, 0);
    stageSplit->setStretchFactor(1, 1);
    stage->setMinimumHeight(150);
    QObject::connect(stageSplit, &QSplitter::splitterMoved, this, [this] { rememberStageHeight(); });
}

void ViewerController::placeStage() {
    const int wide = stage->width();
    const int below = 8 + 32 + 8 + 22 + alternatesHeight + notesHeight;
    const int high = std::max(0, std::min(static_cast<int>(std::lround(wide * 0.5625)), stage->height() - below));
    const QRect picture(0, 0, wide, high);
    for (QWidget* view : std::initializer_list<QWidget*>{playerView, clickCatcher, placeholder, backdrop})
        view->setGeometry(picture);
    rangeBar->setGeometry(0, picture.bottom() + 1 + 8, wide, 32);
    stripRow->setGeometry(0, rangeBar->geometry().bottom() + 1 + 8, wide, 22);
    tagEditor->setGeometry(stripRow->geometry());
    alternatesStrip->setGeometry(0, stripRow->geometry().bottom() + 1, wide, alternatesHeight);
    notesBar->setGeometry(0, alternatesStrip->geometry().bottom() + 1, wide, notesHeight);
    const QSize volume = volumeControl->sizeHint();
    volumeControl->setGeometry(picture.right() + 1 - 12 - volume.width(), picture.bottom() + 1 - 12 - volume.height(),
                               volume.width(), volume.height());
    const QSize loop = loopToggle->sizeHint();
    loopToggle->setGeometry(12, picture.bottom() + 1 - 12 - loop.height(), loop.width(), loop.height());
}

void ViewerController::loadTimers() {
    const auto precise = [this](int interval) {
        auto* timer = new QTimer(this);
        timer->setInterval(interval);
        timer->setTimerType(Qt::PreciseTimer);
        return timer;
    };
    timeObserver = precise(1000 / 30);
    QObject::connect(timeObserver, &QTimer::timeout, this, [this] { tick(); });
    timeObserver->start();
    walkTimer = precise(1000 / 30);
    QObject::connect(walkTimer, &QTimer::timeout, this, [this] { walkTick(); });
    previewHold = precise(100);
    QObject::connect(previewHold, &QTimer::timeout, this, [this] {
        // A step may end the hold, which lets go of the step itself.
        if (const std::function<void()> step = holdStep_) step();
    });
}

void ViewerController::setBottomInset(int inset) {
    bottomInset_ = inset;
    stageSplit->setGeometry(0, 0, width(), std::max(0, height() - bottomInset_));
}

void ViewerController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    stageSplit->setGeometry(0, 0, width(), std::max(0, height() - bottomInset_));
    restoreStageDivider();
}

void ViewerController::setHasKeyboard(bool on) {
    hasKeyboard = on;
    rangeBar->setHasKeyboard(on);
}

double ViewerController::playerTime() const {
    const double time = player->currentTime();
    return std::isfinite(time) ? time : 0;
}

std::optional<DragItem> ViewerController::dragOfCurrent() const {
    if (!state.current || !dragItem) return std::nullopt;
    const std::optional<TimeRange> range = state.markedRange();
    if (!range) return std::nullopt;
    return dragItem(state.current->shot.id, *range);
}

void ViewerController::tick() {
    const double t = playerTime();
    rangeBar->setPlayhead(t);
    updateReadout(false, t);
    if (state.current && onPlayhead) onPlayhead(state.current->clip, t);
    transcript->follow(t, player->rate() != 0, true);
    // A held still select paints and reports its own time; the player's,
    // which holds no item then, would pull both back to its start.
    const bool holding = previewHold->isActive();
    if (state.staged.offline && !holding) paintOfflineFrame(t);
    if (state.staged.shot && state.staged.shot->range.duration() > 0 && backdrop->isVisible() &&
        backdrop->waveform->isVisible()) {
        WaveformView& waveform = *backdrop->waveform;
        const double progress = (t - state.staged.shot->range.start) / state.staged.shot->range.duration();
        const double levels = waveform.levels.size() < 2 ? 1.0 : static_cast<double>(waveform.levels.size());
        const bool crossed = std::floor(progress * levels) != std::floor(waveform.progress * levels);
        waveform.progress = progress;
        if (crossed) waveform.update();
    }
    // A stack preview reports its own progress, and never loops.
    if (state.isPreviewing) {
        if (holding || state.preview.index < 0 ||
            static_cast<std::size_t>(state.preview.index) >= state.preview.items.size())
            return;
        if (state.preview.boundary && t >= state.preview.boundary->seconds)
            return advancePreview(state.preview.boundary->index);
        const PreviewItem& item = state.preview.items[static_cast<std::size_t>(state.preview.index)];
        if (onPreviewProgress)
            onPreviewProgress(state.previewBefore(state.preview.index) + std::max(t - item.range.start, 0.0),
                              state.preview.index);
        return;
    }
    if (player->rate() == 0) return;
    if (const std::optional<double> restart = state.loopRestart(t)) seekExactly(*restart);
}

void ViewerController::itemEnded() {
    if (state.isPreviewing && state.preview.endObserver) return advancePreview(*state.preview.endObserver);
    // The player pauses at the end of the item, where a loop ending on the
    // clip's last frame would never see its out: looping starts it over.
    if (!state.isLooping || state.isPreviewing) return;
    const std::optional<TimeRange> loop = state.loopRange();
    if (!loop || !(loop->start < loop->end)) return;
    seekExactly(loop->start);
    player->play();
}

} // namespace tarnix
