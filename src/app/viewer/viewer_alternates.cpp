// The other takes and angles of the shot on screen: loading them, showing
// them in the strip and stepping through them.

#include <QPointer>
#include <memory>

#include "app/link/studio_link.h"
#include "app/viewer/alternates_strip.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/player_view.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_host.h"
#include "core/search/ranking_options.h"
#include "core/selects/alternates.h"

namespace tarnix {

namespace {

bool sameShots(const std::vector<Alternate>& a, const std::vector<Alternate>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Alternate& x, const Alternate& y) { return x.shot.id == y.shot.id; });
}

} // namespace

void ViewerController::reloadAlternates(std::optional<ShotID> shot, std::optional<TimeRange> range,
                                        std::vector<ShotID> takes) {
    state.startAlternatesLoad();
    state.setSwapTarget(std::nullopt);
    if (!shot) return setAlternates({});
    fetchAlternates(*shot, range, std::move(takes));
}

void ViewerController::fetchAlternates(ShotID shot, std::optional<TimeRange> range, std::vector<ShotID> takes) {
    const std::uint64_t task = state.loads().alternatesTask;
    const auto answer = [this, task](std::vector<Alternate> list) {
        if (task != state.loads().alternatesTask) return;
        // One alternate is the shot itself: nothing to step to.
        if (list.size() < 2) list.clear();
        setAlternates(std::move(list));
    };
    studio.call(
        *this,
        [shot, range, takes = std::move(takes)](Studio& studio) {
            return tarnix::alternates(studio, shot, range, takes, RankingOptions::production());
        },
        answer, [answer](const QString&) { answer({}); });
}

void ViewerController::setAlternates(std::vector<Alternate> list) {
    state.takeAlternates(std::move(list));
    views.alternatesStrip->setVisible(!state.alternates().empty());
    alternatesHeight = state.alternates().empty() ? 0 : 62;
    const QSize picture = views.playerView->size();
    placeStage();
    // A paused player drawn anew at another size draws black until its next
    // frame: the frame on screen is sought again.
    if (views.playerView->size() != picture && player->item() && player->rate() == 0 && player->seeksInFlight() == 0)
        player->seek(player->currentTime());
    views.alternatesStrip->show(state.alternates(), state.alternateIndex());
    loadAlternatePictures();
}

void ViewerController::loadAlternatePictures() {
    const std::uint64_t list = ++pictureList_;
    pictureLoad_.reset();
    if (state.alternates().empty()) return;
    // One after another in list order, while the list is the one shown.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    const std::vector<Alternate> wanted = state.alternates();
    QPointer<ViewerController> self(this);
    *next = [self, list, wanted, weakNext = std::weak_ptr(next)](std::size_t index) {
        if (!self || self->pictureList_ != list || index >= wanted.size()) return;
        const Alternate& alternate = wanted[index];
        self->pictureIndex_ = index;
        const auto ready = [self, list, wanted, index, weakNext](const QImage& image) {
            if (!self || self->pictureList_ != list || !sameShots(self->state.alternates(), wanted)) return;
            if (index < self->views.alternatesStrip->cells.size())
                self->views.alternatesStrip->cells[index]->setPicture(image);
            if (const auto next = weakNext.lock()) (*next)(index + 1);
        };
        std::shared_ptr<void> load = self->host_.picture(alternate.shot, alternate.clip, ready);
        // A picture at hand has moved the chain on already.
        if (self && self->pictureList_ == list && self->pictureIndex_ == index) self->pictureLoad_ = std::move(load);
    };
    // The chain lives while its loads do.
    pictureChain_ = next;
    (*next)(0);
}

void ViewerController::pickAlternate(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= state.alternates().size()) return;
    state.pickAlternate(index);
    const Alternate alternate = state.alternates()[static_cast<std::size_t>(index)];
    const std::optional<RangeID> target = state.swapTarget();
    state.startStepping();
    showResult(ShotResult(alternate.shot, alternate.clip, 0, alternate.range.start, alternate.range, alternate.reasons,
                          {}, false, {}));
    state.stopStepping();
    state.setSwapTarget(target);
    views.alternatesStrip->markCurrent(index, state.alternates());
    host_.focusViewer();
}

void ViewerController::cycleAlternate(int offset) {
    const int count = static_cast<int>(state.alternates().size());
    if (count <= 1) return;
    pickAlternate(((state.alternateIndex() + offset) % count + count) % count);
}

} // namespace tarnix
