#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <deque>
#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include "app/kit/overloaded.h"
#include "app/library/library_destination.h"
#include "app/main_window/dock_progress.h"
#include "app/main_window/indexing_bar.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/main_view_indexing.h"
#include "app/main_window/work_area_inside.h"
#include "app/people/people_controller.h"
#include "app/people/people_flow.h"
#include "core/footage/existing_footage.h"
#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/studio/studio.h"

namespace tarnix {

namespace {

// The studio's indexer as the studio thread hands it over, with the word
// on whether the studio is still there.
struct IndexerRef {
    Indexer* indexer = nullptr;
    std::weak_ptr<bool> studioAlive;
};

// Runs the view's next step once the refresh it was given to has applied
// or been replaced by a later one (which drops its own `then`), so that an
// idle event always ends. The step runs on the GUI thread, whichever thread
// lets go of the refresh last, and not at all once the view is gone.
struct AfterRefresh {
    QPointer<MainViewController> view;
    std::function<void()> next;
    ~AfterRefresh() {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr || !next) return;
        QMetaObject::invokeMethod(
            application,
            [view = std::move(view), next = std::move(next)] {
                if (view) next();
            },
            Qt::QueuedConnection);
    }
};

} // namespace

// Reads the indexer's stream on a thread of its own and hands each event to
// the view on the GUI thread, in order, one at a time: the next is taken
// only once the one before was handled to its end.
class IndexWatch final : public QObject {
public:
    explicit IndexWatch(MainViewController& view) : QObject(&view), view_(view) { setObjectName("indexWatch"); }

    ~IndexWatch() override {
        // Stop the reader before anything it posts to goes.
        reader_ = {};
        // Closing the stream unsubscribes it from the indexer. The studio is
        // freed on its own thread only while the GUI thread waits for it, so
        // it cannot go between this test and the close; once it has gone,
        // the stream forgets it and only frees its own buffer.
        if (stream_ && studioAlive_.expired()) stream_->abandon();
        stream_.reset();
    }

    void start() {
        view_.studio.call(
            *this,
            [](Studio& studio) {
                return IndexerRef{&studio.indexer, studio.lifetime()};
            },
            [this](const IndexerRef& ref) {
                if (ref.studioAlive.expired()) return;
                studioAlive_ = ref.studioAlive;
                // Made here, so that a watch gone before the answer leaves
                // no stream behind to fill up.
                stream_ = std::make_unique<IndexEventStream>(events(*ref.indexer));
                reader_ = std::jthread([this, stream = stream_.get()](std::stop_token stop) {
                    while (std::optional<IndexEvent> event = stream->next(stop))
                        QMetaObject::invokeMethod(
                            this, [this, event = std::move(*event)] { receive(event); }, Qt::QueuedConnection);
                });
            });
    }

private:
    void receive(const IndexEvent& event) {
        pending_.push_back(event);
        drain();
    }

    void drain() {
        // A handler that ends at once comes back here: the loop goes on.
        if (draining_) return;
        draining_ = true;
        while (!busy_ && !pending_.empty()) {
            IndexEvent event = std::move(pending_.front());
            pending_.pop_front();
            busy_ = true;
            view_.indexing.handle(event, [self = QPointer<IndexWatch>(this)] {
                if (!self) return;
                self->busy_ = false;
                self->drain();
            });
        }
        draining_ = false;
    }

    MainViewController& view_;
    std::unique_ptr<IndexEventStream> stream_;
    std::weak_ptr<bool> studioAlive_;
    std::deque<IndexEvent> pending_;
    bool busy_ = false;
    bool draining_ = false;
    std::jthread reader_;
};

void MainViewIndexing::installBar() {
    if (bar != nullptr) return;
    bar = new IndexingBar(&main_);
    main_.placement.placeInColumn(MainViewController::ColumnRow::indexingBar, *bar);
    bar->setToolTip("Show Indexing");
    // The window shows the library on its indexing page.
    bar->onClick = [self = QPointer(&main_)] {
        if (self && WorkAreaInside::hooks(*self).onWantsLibrary)
            WorkAreaInside::hooks(*self).onWantsLibrary(LibraryDestination::indexing());
    };
}

void MainViewIndexing::watch() {
    if (main_.findChild<QObject*>("indexWatch", Qt::FindDirectChildrenOnly) != nullptr) return;
    (new IndexWatch(main_))->start();
}

void MainViewIndexing::handle(const IndexEvent& event, std::function<void()> done) {
    std::visit(Overloaded{
                   [&](const IndexEvent::Progress& progress) {
                       lastProgress = progress.progress;
                       if (WorkAreaInside::flows(main_).people)
                           WorkAreaInside::flows(main_).people->lastProgress = lastProgress;
                       if (bar) bar->update(progress.progress);
                       done();
                   },
                   [&](const IndexEvent::FacesFinished&) {
                       // Nothing while the people page is not open.
                       if (WorkAreaInside::flows(main_).people) WorkAreaInside::flows(main_).people->reloadPeople();
                       done();
                   },
                   [&](const IndexEvent::Failed& failed) { clipFailed(failed.clip, std::move(done)); },
                   [&](const IndexEvent::Idle&) { wentIdle(std::move(done)); },
                   [&](const IndexEvent::ProxyIdle&) {
                       lastProgress.reset();
                       if (WorkAreaInside::flows(main_).people)
                           WorkAreaInside::flows(main_).people->lastProgress.reset();
                       endProgress();
                       done();
                   },
                   [&](const auto&) { done(); },
               },
               event.value);
}

void MainViewIndexing::clipFailed(ClipID clip, std::function<void()> done) {
    static const QString general = "a clip couldn't be indexed";
    if (!main_.projects.current) {
        main_.showStatus(general);
        return done();
    }
    main_.studio.call(
        main_,
        [project = main_.projects.current->id, clip](Studio& service) -> std::optional<std::string> {
            for (const Clip& candidate : clipsIn(service, project))
                if (candidate.id == clip) return candidate.filename;
            return std::nullopt;
        },
        [this, done](const std::optional<std::string>& name) {
            main_.showStatus(name ? "couldn't index " + QString::fromStdString(*name) : general);
            done();
        },
        [this, done](const QString&) {
            main_.showStatus(general);
            done();
        });
}

void MainViewIndexing::wentIdle(std::function<void()> done) {
    auto finish = [self = QPointer(&main_), done] {
        if (!self) return;
        if (WorkAreaInside::flows(*self).people && WorkAreaInside::flows(*self).people->peopleController &&
            WorkAreaInside::flows(*self).people->peopleController->isVisible())
            WorkAreaInside::flows(*self).people->fillPeoplePage();
        const std::optional<IndexProgress>& last = self->indexing.lastProgress;
        if (last && last->proxyDone < last->proxyTotal) {
            // The bar and the launcher stay on the offline copies until
            // they are done too.
            if (self->indexing.bar) self->indexing.bar->update(*last);
        } else {
            self->indexing.lastProgress.reset();
            if (WorkAreaInside::flows(*self).people) WorkAreaInside::flows(*self).people->lastProgress.reset();
            self->indexing.endProgress();
        }
        done();
    };
    // A work area standing alone reads no projects of its own.
    if (!main_.inMainWindow()) return finish();
    auto after = std::make_shared<AfterRefresh>();
    after->view = &main_;
    after->next = std::move(finish);
    main_.projects.refresh([after] {});
}

void MainViewIndexing::endProgress() {
    if (bar) {
        bar->hideBar();
        if (bar->dock) bar->dock->clear();
    } else {
        DockProgress::shared().clear();
    }
}

} // namespace tarnix
