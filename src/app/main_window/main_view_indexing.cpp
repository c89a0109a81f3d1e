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
#include "app/link/studio_link.h"
#include "app/main_window/dock_progress.h"
#include "app/main_window/indexing_bar.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_indexing.h"
#include "app/main_window/main_view_placement.h"
#include "app/main_window/main_view_projects.h"
#include "app/main_window/work_surface.h"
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
    QPointer<QObject> view;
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
    IndexWatch(QObject& view, StudioLink& studio, MainViewIndexing& indexing)
        : QObject(&view), studio_(studio), indexing_(indexing) {
        setObjectName("indexWatch");
    }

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
        studio_.call(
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
            indexing_.handle(event, [self = QPointer<IndexWatch>(this)] {
                if (!self) return;
                self->busy_ = false;
                self->drain();
            });
        }
        draining_ = false;
    }

    StudioLink& studio_;
    MainViewIndexing& indexing_;
    std::unique_ptr<IndexEventStream> stream_;
    std::weak_ptr<bool> studioAlive_;
    std::deque<IndexEvent> pending_;
    bool busy_ = false;
    bool draining_ = false;
    std::jthread reader_;
};

void MainViewIndexing::installBar() {
    if (bar != nullptr) return;
    bar = new IndexingBar(&surface_.view());
    placement_.placeInColumn(MainViewPlacement::ColumnRow::indexingBar, *bar);
    bar->setToolTip("Show Indexing");
    // The window shows the library on its indexing page.
    bar->onClick = [this] {
        if (onWantsLibrary_) onWantsLibrary_(LibraryDestination::indexing());
    };
}

void MainViewIndexing::watch() {
    if (surface_.view().findChild<QObject*>("indexWatch", Qt::FindDirectChildrenOnly) != nullptr) return;
    (new IndexWatch(surface_.view(), studio_, *this))->start();
}

void MainViewIndexing::handle(const IndexEvent& event, std::function<void()> done) {
    std::visit(Overloaded{
                   [&](const IndexEvent::Progress& progress) {
                       const bool began = !lastProgress.has_value();
                       lastProgress = progress.progress;
                       if (began && onRunChanged) onRunChanged();
                       if (people_) people_->lastProgress = lastProgress;
                       if (bar) bar->update(progress.progress);
                       done();
                   },
                   [&](const IndexEvent::FacesFinished&) {
                       // Nothing while the people page is not open.
                       if (people_) people_->reloadPeople();
                       done();
                   },
                   [&](const IndexEvent::Failed& failed) { clipFailed(failed.clip, std::move(done)); },
                   [&](const IndexEvent::Idle&) { wentIdle(std::move(done)); },
                   [&](const IndexEvent::ProxyIdle&) {
                       lastProgress.reset();
                       if (people_) people_->lastProgress.reset();
                       endProgress();
                       done();
                   },
                   [&](const auto&) { done(); },
               },
               event.value);
}

void MainViewIndexing::clipFailed(ClipID clip, std::function<void()> done) {
    static const QString general = "a clip couldn't be indexed";
    if (!projects_.current) {
        surface_.showStatus(general);
        return done();
    }
    studio_.call(
        surface_.view(),
        [project = projects_.current->id, clip](Studio& service) -> std::optional<std::string> {
            for (const Clip& candidate : clipsIn(service, project))
                if (candidate.id == clip) return candidate.filename;
            return std::nullopt;
        },
        [this, done](const std::optional<std::string>& name) {
            surface_.showStatus(name ? "couldn't index " + QString::fromStdString(*name) : general);
            done();
        },
        [this, done](const QString&) {
            surface_.showStatus(general);
            done();
        });
}

void MainViewIndexing::wentIdle(std::function<void()> done) {
    if (onRunChanged) onRunChanged();
    auto finish = [this, self = QPointer<QWidget>(&surface_.view()), done] {
        if (!self) return;
        if (people_ && people_->peopleController && people_->peopleController->isVisible()) people_->fillPeoplePage();
        const std::optional<IndexProgress>& last = lastProgress;
        if (last && last->proxyDone < last->proxyTotal) {
            // The bar and the launcher stay on the offline copies until
            // they are done too.
            if (bar) bar->update(*last);
        } else {
            lastProgress.reset();
            if (people_) people_->lastProgress.reset();
            endProgress();
        }
        done();
    };
    // A work area standing alone reads no projects of its own.
    if (!surface_.inMainWindow()) return finish();
    auto after = std::make_shared<AfterRefresh>();
    after->view = &surface_.view();
    after->next = std::move(finish);
    projects_.refresh([after] {});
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
