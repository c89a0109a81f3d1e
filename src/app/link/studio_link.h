#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/studio/undo_manager.h"
#include "domain/base/id.h"
#include "domain/base/main_queue.h"
#include "domain/reports/prep_summary.h"

namespace tarnix {

class Studio;
struct MediaImport;

// Listeners of one kind of change on the GUI thread, in the order they were
// added, each tied to an owner and dropped for good once the owner is freed.
// There is no way to remove one: freeing the owner does. Used on the GUI
// thread only.
template <class... Args>
class StudioEvent {
public:
    using Call = std::function<void(const Args&...)>;
    struct Listener {
        QPointer<QObject> owner;
        Call call;
    };

    void listen(QObject& owner, Call call) { listeners_.push_back({QPointer<QObject>(&owner), std::move(call)}); }

    // Drops the listeners whose owner is gone and answers the calls of the
    // others, in order. A copy: a call may add listeners or free owners,
    // and a listener added meanwhile is first called by the next firing.
    std::vector<Call> liveListeners() {
        std::erase_if(listeners_, [](const Listener& listener) { return !listener.owner; });
        std::vector<Call> calls;
        calls.reserve(listeners_.size());
        for (const Listener& listener : listeners_) calls.push_back(listener.call);
        return calls;
    }

    const std::vector<Listener>& listeners() const { return listeners_; }

    void operator()(const Args&... args) {
        for (const Call& call : liveListeners()) call(args...);
    }

private:
    std::vector<Listener> listeners_;
};

// The studio's changes passed on to every main window of the studio, and a
// window's change of its current project passed on to the others. The
// studio has one callback of each kind; its link takes them over and fires
// these lists on the GUI thread. Listeners hold their owner weakly, so a
// closed window drops out. One per studio: each link makes its own, so a
// studio opened later never hears through an earlier one's lists.
class StudioFanout {
public:
    template <class... Args>
    using Listener = typename StudioEvent<Args...>::Listener;

    StudioEvent<> index;
    StudioEvent<> stacks;
    StudioEvent<> saved;
    StudioEvent<ShotID> notes;
    StudioEvent<> telemetry;
    StudioEvent<std::optional<ProjectID>> project;
    // The prepared-footage summary, which the windows also hear.
    StudioEvent<PrepSummary> prepReady;
    // An import grown by the files that arrived in its folders.
    StudioEvent<MediaImport> grownImports;
    // What the studio's history offers changed; `undoOffer` holds it now.
    StudioEvent<> undo;
    // An undo or redo ran, asked by a window or a tool. It may have taken
    // back anything a command changes, so what reads the studio reads it
    // again.
    StudioEvent<> replayed;
    UndoOffer undoOffer;

    static void fire(StudioEvent<>& list) { list(); }
    void fireNotes(ShotID shot) { notes(shot); }
    // The notice comes up once: in the oldest window still open.
    void fireTelemetry() {
        const std::vector<StudioEvent<>::Call> live = telemetry.liveListeners();
        if (!live.empty()) live.front()();
    }
    // Every window but the one that changed its project hears of it.
    void announceProject(const std::optional<ProjectID>& id, const QObject* sender) {
        project.liveListeners();
        const std::vector<Listener<std::optional<ProjectID>>> now = project.listeners();
        for (const auto& listener : now)
            if (listener.owner && listener.owner.data() != sender) listener.call(id);
    }
    template <class... Args>
    static std::vector<typename StudioEvent<Args...>::Call> liveListeners(StudioEvent<Args...>& list) {
        return list.liveListeners();
    }
    std::vector<StudioEvent<ShotID>::Call> liveNoteListeners() { return notes.liveListeners(); }
    void offerUndo(const UndoOffer& offer, bool replayedNow) {
        undoOffer = offer;
        undo();
        if (replayedNow) replayed();
    }
};

// How the windows reach the studio service, which lives on the studio
// thread: a command is posted there, and its result, or its error sentence,
// comes back on the GUI thread to a receiver, and is dropped if the receiver
// has gone by then. The studio's callbacks reach the windows the same way,
// fanned out to every listener. Made and used on the GUI thread; the queue
// of the GUI thread outlives the studio thread's work.
class StudioLink {
public:
    using Failed = std::function<void(const QString& sentence)>;

    // Takes the studio's callbacks (onIndexChanged, onStacksChanged,
    // onAnnotationsChanged, onSavedSearchesChanged, onPrepReady,
    // onTelemetryNoticeDue, onImportGrown, and the undo manager's onChanged) for the
    // windows: from then on they fire this link's fan-out, and nothing else
    // sets them.
    StudioLink(Studio& studio, MainQueue& studioQueue, MainQueue& guiQueue);
    StudioLink(const StudioLink&) = delete;
    StudioLink& operator=(const StudioLink&) = delete;
    ~StudioLink();

    // Runs command(Studio&) on the studio thread; done(result) or done()
    // then runs on the GUI thread, or failed(sentence) when the command
    // threw (without `failed` the sentence is logged). Neither runs once the
    // receiver has gone, and the command does not run once the studio has.
    // The command gets the studio alone: whatever it needs of the window it
    // takes by value.
    template <class Command, class Done>
    void call(QObject& receiver, Command command, Done done, Failed failed = {}) {
        post(Effect::changes, receiver, std::move(command), std::move(done), std::move(failed));
    }

    // As call, for a command that changes nothing the studio keeps: one a
    // quit comes before is not run, and neither done nor failed runs, as
    // the windows are going (a page's load, a report, a search).
    template <class Command, class Done>
    void read(QObject& receiver, Command command, Done done, Failed failed = {}) {
        post(Effect::reads, receiver, std::move(command), std::move(done), std::move(failed));
    }

    // As call, for a command that finishes after it returns, its work done
    // off the studio thread: start(studio, then) runs on the studio thread
    // and hands `then` to the command, which calls it there once done with
    // its outcome, a ready future. done(result) or failed(sentence) then run
    // on the GUI thread as call's do; what start throws goes to failed.
    template <class Result, class Start, class Done>
    void callLater(QObject& receiver, Start start, Done done, Failed failed = {}) {
        toStudio(Effect::changes, [start = std::move(start), done = std::move(done), failed = std::move(failed),
                                   receiver = QPointer<QObject>(&receiver), gui = &guiQueue_](Studio& studio) mutable {
            const auto answer = [done, failed, receiver, gui](std::future<Result> outcome) {
                std::function<void()> then;
                try {
                    auto result = std::make_shared<Result>(outcome.get());
                    then = [done, result] { done(std::move(*result)); };
                } catch (...) {
                    then = [failed, sentence = userSentence(std::current_exception())] { report(failed, sentence); };
                }
                gui->post([receiver, then = std::move(then)] {
                    if (receiver) then();
                });
            };
            try {
                start(studio, [answer](Studio&, std::future<Result> outcome) { answer(std::move(outcome)); });
            } catch (...) {
                std::promise<Result> refused;
                refused.set_exception(std::current_exception());
                answer(refused.get_future());
            }
        });
    }

    StudioFanout& fanout() { return *fanout_; }

private:
    enum class Effect { reads, changes };

    template <class Command, class Done>
    void post(Effect effect, QObject& receiver, Command command, Done done, Failed failed) {
        using Result = std::invoke_result_t<Command&, Studio&>;
        toStudio(effect, [command = std::move(command), done = std::move(done), failed = std::move(failed),
                          receiver = QPointer<QObject>(&receiver), gui = &guiQueue_](Studio& studio) mutable {
            std::function<void()> answer;
            try {
                if constexpr (std::is_void_v<Result>) {
                    command(studio);
                    answer = [done = std::move(done)] { done(); };
                } else {
                    auto result = std::make_shared<Result>(command(studio));
                    answer = [done = std::move(done), result] { done(std::move(*result)); };
                }
            } catch (...) {
                answer = [failed = std::move(failed), sentence = userSentence(std::current_exception())] {
                    report(failed, sentence);
                };
            }
            gui->post([receiver = std::move(receiver), answer = std::move(answer)] {
                if (receiver) answer();
            });
        });
    }

    void toStudio(Effect effect, std::function<void(Studio&)> work);
    static QString userSentence(std::exception_ptr error);
    static void report(const Failed& failed, const QString& sentence);

    Studio& studio_;
    std::weak_ptr<bool> studioAlive_;
    MainQueue& studioQueue_;
    MainQueue& guiQueue_;
    // Shared so that a callback the studio thread posted finds it gone
    // rather than freed.
    std::shared_ptr<StudioFanout> fanout_ = std::make_shared<StudioFanout>();
};

} // namespace tarnix
