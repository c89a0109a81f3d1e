#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/studio/studio.h"
#include "domain/base/id.h"
#include "domain/base/main_queue.h"
#include "domain/prep_summary.h"

namespace tarnix {

// Listeners of one of the studio's callbacks on the GUI thread, each tied to
// a receiver and dropped with it. Used on the GUI thread only.
template <class... Args>
class StudioEvent {
public:
    void listen(QObject& receiver, std::function<void(const Args&...)> listener) {
        listeners_.push_back({QPointer<QObject>(&receiver), std::move(listener)});
    }

    void operator()(const Args&... args) {
        std::erase_if(listeners_, [](const Listener& listener) { return !listener.receiver; });
        // A copy: a listener may add listeners or free receivers.
        const std::vector<Listener> now = listeners_;
        for (const Listener& listener : now)
            if (listener.receiver) listener.call(args...);
    }

private:
    struct Listener {
        QPointer<QObject> receiver;
        std::function<void(const Args&...)> call;
    };
    std::vector<Listener> listeners_;
};

// The studio's callbacks as the windows hear them, on the GUI thread.
struct StudioEvents {
    StudioEvent<> indexChanged;
    StudioEvent<> stacksChanged;
    StudioEvent<ShotID> annotationsChanged;
    StudioEvent<> savedSearchesChanged;
    StudioEvent<PrepSummary> prepReady;
    StudioEvent<> telemetryNoticeDue;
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
    // onTelemetryNoticeDue) for the windows.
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
        using Result = std::invoke_result_t<Command&, Studio&>;
        toStudio([command = std::move(command), done = std::move(done), failed = std::move(failed),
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

    StudioEvents& events() { return *events_; }

private:
    void toStudio(std::function<void(Studio&)> work);
    static QString userSentence(std::exception_ptr error);
    static void report(const Failed& failed, const QString& sentence);

    Studio& studio_;
    std::weak_ptr<bool> studioAlive_;
    MainQueue& studioQueue_;
    MainQueue& guiQueue_;
    // Shared so that a callback the studio thread posted finds it gone
    // rather than freed.
    std::shared_ptr<StudioEvents> events_ = std::make_shared<StudioEvents>();
};

} // namespace tarnix
