// The other takes and angles of the shot on screen: loading them, showing
// them in the strip and stepping through them.

#include <QPointer>
#include <memory>

#include "app/link/studio_link.h"
#include "app/viewer/alternates_strip.h"
#include "app/viewer/viewer_alternates.h"
#include "app/viewer/viewer_host.h"
#include "app/viewer/viewer_state.h"
#include "app/viewer/viewer_views.h"
#include "core/search/ranking_options.h"
#include "core/selects/alternates.h"

namespace tarnix {

namespace {

// Compares ids in order, so the same shots in another order count as a different list.
bool sameShots(const std::vector<Alternate>& a, const std::vector<Alternate>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Alternate& x, const Alternate& y) { return x.shot.id == y.shot.id; });
}

} // namespace

ViewerAlternates::ViewerAlternates(StudioLink& studio, QObject& receiver, ViewerState& state, const ViewerViews& views,
                                   ViewerHost& host, Listener& listener)
    : studio_(studio), receiver_(receiver), state_(state), views_(views), host_(host), listener_(listener) {}

void ViewerAlternates::reload(std::optional<ShotID> shot, std::optional<TimeRange> range, std::vector<ShotID> takes) {
    // Comes before fetch, which notes the task number that its answer must still match.
    state_.startAlternatesLoad();
    state_.setSwapTarget(std::nullopt);
    if (!shot) return show({});
    fetch(*shot, range, std::move(takes));
}

void ViewerAlternates::fetch(ShotID shot, std::optional<TimeRange> range, std::vector<ShotID> takes) {
    const std::uint64_t task = state_.loads().alternatesTask;
    const auto answer = [this, task](std::vector<Alternate> list) {
        // An answer to an earlier load is dropped here, so it cannot replace the list of a newer
        // shot.
        if (task != state_.loads().alternatesTask) return;
        // One alternate is the shot itself: nothing to step to.
        if (list.size() < 2) list.clear();
        show(std::move(list));
    };
    // A failed call answers with an empty list, which hides the strip just as a lone alternate
    // does.
    studio_.call(
        receiver_,
        [shot, range, takes = std::move(takes)](Studio& studio) {
            return tarnix::alternates(studio, shot, range, takes, RankingOptions::production());
        },
        answer, [answer](const QString&) { answer({}); });
}

void ViewerAlternates::show(std::vector<Alternate> list) {
    state_.takeAlternates(std::move(list));
    views_.alternatesStrip->setVisible(!state_.alternates().empty());
    // Set before stripChanged, because the listener reads height() to lay out the stage; the cells
    // are filled once the strip has its place.
    height_ = state_.alternates().empty() ? 0 : 62;
    listener_.stripChanged();
    views_.alternatesStrip->show(state_.alternates(), state_.alternateIndex());
    loadPictures();
}

void ViewerAlternates::loadPictures() {
    // The new number ends older chains: their callbacks compare it with the one they captured and
    // stop.
    const std::uint64_t list = ++pictureList_;
    pictureLoad_.reset();
    if (state_.alternates().empty()) return;
    // One after another in list order, while the list is the one shown.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    const std::vector<Alternate> wanted = state_.alternates();
    // The viewer owns this part: while the viewer lives, so does the part.
    const QPointer<QObject> alive(&receiver_);
    *next = [this, alive, list, wanted, weakNext = std::weak_ptr(next)](std::size_t index) {
        if (!alive || pictureList_ != list || index >= wanted.size()) return;
        const Alternate& alternate = wanted[index];
        pictureIndex_ = index;
        const auto ready = [this, alive, list, wanted, index, weakNext](const QImage& image) {
            if (!alive || pictureList_ != list || !sameShots(state_.alternates(), wanted)) return;
            if (index < views_.alternatesStrip->cells.size()) views_.alternatesStrip->cells[index]->setPicture(image);
            if (const auto next = weakNext.lock()) (*next)(index + 1);
        };
        std::shared_ptr<void> load = host_.picture(alternate.shot, alternate.clip, ready);
        // A picture at hand has moved the chain on already.
        if (alive && pictureList_ == list && pictureIndex_ == index) pictureLoad_ = std::move(load);
    };
    // The chain lives while its loads do.
    pictureChain_ = next;
    (*next)(0);
}

void ViewerAlternates::pick(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= state_.alternates().size()) return;
    state_.pickAlternate(index);
    const Alternate alternate = state_.alternates()[static_cast<std::size_t>(index)];
    // Kept aside and set again after showPicked, so the swap target outlasts whatever showing the
    // alternate does to it.
    const std::optional<RangeID> target = state_.swapTarget();
    state_.startStepping();
    listener_.showPicked(ShotResult(alternate.shot, alternate.clip, 0, alternate.range.start, alternate.range,
                                    alternate.reasons, {}, false, {}));
    state_.stopStepping();
    state_.setSwapTarget(target);
    views_.alternatesStrip->markCurrent(index, state_.alternates());
    host_.focusViewer();
}

void ViewerAlternates::cycle(int offset) {
    const int count = static_cast<int>(state_.alternates().size());
    if (count <= 1) return;
    // The second count keeps the index from going negative: with 4 alternates, -1 from index 0
    // gives (-1 + 4) % 4 = 3, and +1 from index 3 gives 0.
    pick(((state_.alternateIndex() + offset) % count + count) % count);
}

} // namespace tarnix
