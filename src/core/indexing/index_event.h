#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"

namespace tarnix {

// What the indexer is doing, as the indexing bar and page show it.
struct IndexProgress {
    // The indexer itself moves only between probing and visual.
    enum class Stage { probing, visual, audio, faces };

    Stage stage = Stage::visual;
    // The clip of the busy lane that started first.
    std::optional<Clip> current;
    std::int64_t clipsDone = 0;
    std::int64_t clipsTotal = 0;
    double secondsDone = 0;
    double secondsTotal = 0;
    // The finished seconds and those the busy lanes have handled.
    double secondsProgressed = 0;
    double fraction = 0;
    std::int64_t inFlight = 0;
    std::int64_t audioDone = 0;
    std::int64_t audioTotal = 0;
    std::int64_t facesDone = 0;
    std::int64_t facesTotal = 0;
    std::int64_t proxyDone = 0;
    std::int64_t proxyTotal = 0;
    // Seconds of work left; absent until some rate is known.
    std::optional<double> eta;
    // The stored visual rate, never the one estimated from this run.
    std::optional<double> rate;
    bool paused = false;
    // Why indexing waits, in one sentence, while the studio refuses its
    // writes for a reason the user can mend (a full disk).
    std::optional<std::string> waiting;

    bool operator==(const IndexProgress&) const = default;
};

// One event of the indexer.
struct IndexEvent {
    struct Started {
        Clip clip;
        bool operator==(const Started&) const = default;
    };
    struct Progress {
        IndexProgress progress;
        bool operator==(const Progress&) const = default;
    };
    struct Finished {
        Clip clip;
        std::int64_t shots = 0;
        double footage = 0;
        bool operator==(const Finished&) const = default;
    };
    struct AudioStarted {
        Clip clip;
        bool operator==(const AudioStarted&) const = default;
    };
    struct AudioFinished {
        Clip clip;
        std::int64_t words = 0;
        std::int64_t sounds = 0;
        bool operator==(const AudioFinished&) const = default;
    };
    struct FacesStarted {
        Clip clip;
        bool operator==(const FacesStarted&) const = default;
    };
    struct FacesFinished {
        Clip clip;
        std::int64_t faces = 0;
        bool operator==(const FacesFinished&) const = default;
    };
    struct Failed {
        ClipID clip;
        // The user sentence of the failure.
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    // A pump ended with no work pending.
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct ProxyIdle {
        bool operator==(const ProxyIdle&) const = default;
    };

    std::variant<Started, Progress, Finished, AudioStarted, AudioFinished, FacesStarted, FacesFinished, Failed, Idle,
                 ProxyIdle>
        value;

    bool operator==(const IndexEvent&) const = default;
};

// The events sent to one listener and not yet read. It grows without bound,
// so a slow reader never loses an event and never holds up the indexer.
class IndexEventBuffer {
public:
    void push(IndexEvent event);
    // The oldest unread event; waits for one, or gives nothing once the stop
    // is requested.
    std::optional<IndexEvent> next(std::stop_token stop);

private:
    std::mutex mutex_;
    std::condition_variable_any arrived_;
    std::deque<IndexEvent> events_;
};

// What the queues of the indexer hold, for the indexing report.
struct IndexerQueues {
    // The footage seconds each busy lane has handled.
    std::unordered_map<ClipID, double> visualInFlight;
    std::vector<ClipID> visual;
    std::vector<ClipID> audio;
    std::optional<ClipID> audioCurrent;
    std::vector<ClipID> faces;
    std::optional<ClipID> facesCurrent;
    std::vector<ClipID> speakers;
    std::optional<ClipID> speakersCurrent;
    std::vector<ClipID> proxy;
    std::optional<ClipID> proxyCurrent;
    // Every clip in the audio stage now, audioCurrent first: the stage
    // hears several clips at once.
    std::vector<ClipID> audioWorking;
    // Clips left by a stage until their files can be read again.
    std::unordered_set<ClipID> unreachable;
    // Clips left until their files, still being written, settle.
    std::unordered_set<ClipID> copying;

    bool operator==(const IndexerQueues&) const = default;
};

} // namespace tarnix
