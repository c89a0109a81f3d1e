/*
 * Turns the indexer's shared state into progress snapshots, time estimates and queue listings, and
 * carries its events to listeners. Outside callers go through withState, so that a snapshot shows
 * one moment of the state; progressAt and emitTo serve callers already inside it. An open stream
 * shares one buffer with the state's subscriber table: emitTo pushes the event into each buffer
 * there, and the stream's next takes events out in the order they came. A stream enters the table
 * when built and leaves it when destroyed.
 */
#include "core/indexing/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "domain/base/random_uuid.h"

namespace tarnix {

void IndexEventBuffer::push(IndexEvent event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    // Notifying after the lock is released lets the woken reader take the mutex without waiting
    // for this thread.
    arrived_.notify_all();
}

std::optional<IndexEvent> IndexEventBuffer::next(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The wait returns the predicate's last value, so events already buffered are still handed out
    // after a stop request; the result is empty only when the buffer is empty too.
    if (!arrived_.wait(lock, stop, [&] { return !events_.empty(); })) return std::nullopt;
    IndexEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

std::int64_t pendingWork(const Indexer::State& state) {
    // A clip waiting in two queues counts in both, so the sum is of pieces of work rather than of
    // clips.
    const auto queued =
        state.queue.size() + state.audioQueue.size() + state.faceQueue.size() + state.speakerQueue.size();
    // Clips waiting for their files to be written whole are work to come.
    return static_cast<std::int64_t>(queued + state.copying.size()) + state.visualRunning + state.audioRunning +
           state.faceRunning + state.speakerRunning;
}

bool isIdle(Indexer& indexer) {
    return indexer.withState([](const Indexer::State& state) { return pendingWork(state) == 0; });
}

namespace {

double secondsBetween(LaneTuner::Instant from, LaneTuner::Instant to) {
    return std::chrono::duration<double>(to - from).count();
}

// The footage this run has read per second of its working time, lanes still
// reading their clips included; nothing in its first seconds, which measure
// start-up more than footage.
std::optional<double> runRate(const IndexerRun& run, double inFlightSeconds, LaneTuner::Instant now) {
    const double decoded = inFlightSeconds + run.footageDecoded;
    if (!run.workingSince || decoded <= 0) return std::nullopt;
    const double working = secondsBetween(*run.workingSince, now);
    // Past the first three seconds, 120 seconds of footage read in 10 seconds of work give a rate
    // of 12.
    if (working <= 3) return std::nullopt;
    return decoded / working;
}

// Seconds of work left. The rate is this run's own as soon as it can be told:
// earlier runs' rates, and the one last set after a clip ended, stand for
// other footage and other drives, and know nothing of a long clip still
// being read. They serve only until then.
std::optional<double> eta(const Indexer::State& state, double inFlightSeconds, double visualLeft,
                          LaneTuner::Instant now) {
    const IndexerRun& run = state.run;
    const std::optional<double> measured = runRate(run, inFlightSeconds, now);
    if (!measured && !state.visualRate) return std::nullopt;
    const double visualRate = measured ? *measured : *state.visualRate;
    // The negated comparison also turns away NaN, which a plain test for zero or less would let
    // through to the divisions below.
    if (!(visualRate > 0)) return std::nullopt;
    // Until an audio rate is known, one clip is taken to be heard at twice the visual rate.
    const double audioRate = state.audioRate.value_or(2 * visualRate);
    double audioTime = 0;
    // The rate is a clip's own; the stage hears several clips at once.
    const auto hearing = static_cast<double>(std::max<std::size_t>(1, state.audioWorking.size()));
    // An infinite or NaN rate leaves the audio time at zero. The floor of 0.1 keeps a rate of zero
    // from dividing by zero.
    if (std::isfinite(audioRate))
        audioTime = std::max(run.audioSecondsTotal - run.audioSecondsDone, 0.0) / (std::max(audioRate, 0.1) * hearing);
    // The longer of the two decides, as if both kinds of work ran side by side. With 600 seconds
    // left of each, a visual rate of 12, no audio rate and two clips being heard, audio takes 600
    // / (24 * 2) = 12.5 and pictures 600 / 12 = 50, so the answer is 50.
    return std::max(visualLeft / visualRate, audioTime);
}

} // namespace

IndexProgress progressAt(const Indexer::State& state, LaneTuner::Instant now) {
    const IndexerRun& run = state.run;
    double inFlightSeconds = 0;
    const IndexerLane* first = nullptr;
    for (const auto& [id, lane] : run.inFlight) {
        inFlightSeconds += lane.done;
        // The lane that started first names the current clip, so the name shown stays put while
        // later lanes come and go.
        if (!first || lane.started < first->started) first = &lane;
    }
    IndexProgress progress;
    progress.stage = run.stage;
    if (first) progress.current = first->clip;
    progress.clipsDone = run.clipsDone;
    progress.clipsTotal = run.clipsTotal;
    progress.secondsDone = run.secondsDone;
    progress.secondsTotal = run.secondsTotal;
    progress.secondsProgressed = run.secondsDone + inFlightSeconds;
    // With 80 seconds done, 10 in flight and 120 in total this is 0.75. The cap holds when lanes
    // read past the expected total, and a total of zero gives 0 instead of a division by zero.
    progress.fraction = run.secondsTotal > 0 ? std::min(progress.secondsProgressed / run.secondsTotal, 1.0) : 0;
    progress.inFlight = static_cast<std::int64_t>(run.inFlight.size());
    progress.audioDone = run.audioDone;
    progress.audioTotal = run.audioTotal;
    progress.facesDone = run.facesDone;
    progress.facesTotal = run.facesTotal;
    progress.proxyDone = state.proxyDone;
    progress.proxyTotal = state.proxyTotal;
    // While a full disk holds everything back no time can be told.
    if (state.hold != StudioHold::diskFull)
        progress.eta = eta(state, inFlightSeconds, std::max(run.secondsTotal - progress.secondsProgressed, 0.0), now);
    progress.rate = state.visualRate;
    progress.paused = state.paused;
    progress.waiting = state.holdSentence;
    return progress;
}

IndexProgress progress(Indexer& indexer) {
    const LaneTuner::Instant now = indexer.clock.now();
    return indexer.withState([&](const Indexer::State& state) { return progressAt(state, now); });
}

IndexerQueues queues(Indexer& indexer) {
    // Everything is copied in a single visit to the state; with separate visits a clip moving from
    // a queue to its running slot could show up twice or not at all.
    return indexer.withState([](const Indexer::State& state) {
        IndexerQueues queues;
        for (const auto& [id, lane] : state.run.inFlight) queues.visualInFlight[id] = lane.done;
        queues.visual.assign(state.queue.begin(), state.queue.end());
        queues.audio.assign(state.audioQueue.begin(), state.audioQueue.end());
        queues.audioCurrent = state.audioCurrent;
        queues.faces.assign(state.faceQueue.begin(), state.faceQueue.end());
        queues.facesCurrent = state.facesCurrent;
        queues.speakers.assign(state.speakerQueue.begin(), state.speakerQueue.end());
        queues.speakersCurrent = state.speakersCurrent;
        queues.proxy.assign(state.proxyQueue.begin(), state.proxyQueue.end());
        queues.proxyCurrent = state.proxyCurrent;
        queues.audioWorking = state.audioWorking;
        queues.unreachable = state.unreachable;
        for (const auto& [id, wait] : state.copying) queues.copying.insert(id);
        return queues;
    });
}

// The caller must hold the state, because streams opening or closing on other threads change this
// table. Each push takes the buffer's mutex inside the state's lock, so code holding a buffer's
// mutex must not go on to ask for the state.
void emitTo(const Indexer::State& state, const IndexEvent& event) {
    for (const auto& [key, buffer] : state.subscribers) buffer->push(event);
}

void emit(Indexer& indexer, const IndexEvent& event) {
    indexer.withState([&](const Indexer::State& state) { emitTo(state, event); });
}

IndexEventStream::IndexEventStream(Indexer& indexer)
    : indexer_(&indexer), key_(randomUUID()), buffer_(std::make_shared<IndexEventBuffer>()) {
    indexer.withState([&](Indexer::State& state) { state.subscribers.emplace(key_, buffer_); });
}

// The subscription moves along under the same key. Clearing the old stream's pointer keeps its
// destructor from touching the table; its buffer is gone as well, so next must not be called on it
// again.
IndexEventStream::IndexEventStream(IndexEventStream&& other) noexcept
    : indexer_(std::exchange(other.indexer_, nullptr)), key_(std::move(other.key_)), buffer_(std::move(other.buffer_)) {
}

IndexEventStream::~IndexEventStream() {
    if (indexer_) indexer_->withState([&](Indexer::State& state) { state.subscribers.erase(key_); });
}

std::optional<IndexEvent> IndexEventStream::next(std::stop_token stop) { return buffer_->next(std::move(stop)); }

IndexEventStream events(Indexer& indexer) { return IndexEventStream(indexer); }

} // namespace tarnix
