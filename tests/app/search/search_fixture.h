#pragma once

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/link/studio_link.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/search/completion_flow.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/result_actions.h"
#include "app/search/results_grid_controller.h"
#include "app/search/saved_search_flow.h"
#include "app/search/search_area_wiring.h"
#include "app/search/search_flow.h"
#include "app/search/steering_strip.h"
#include "app/studio_on_thread.h"
#include "media/embed/embedder.h"
#include "media/frame_encoder.h"
#include "platform/jpeg_sequence_encoder.h"
#include "recording_search_host.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/studio_fixture.h"
#include "support/test_adapters.h"

namespace tarnix::testing {

// The menu's item of the title, or null.
inline QAction* itemTitled(const QMenu& menu, const QString& title) {
    for (QAction* item : menu.actions())
        if (item->text() == title) return item;
    return nullptr;
}

// A source whose loads the test answers by hand, in any order.
class HandSource final : public ThumbnailSource {
public:
    struct Request {
        ClipID clip;
        double time = 0;
        bool levels = false;
        std::stop_token stop;
        std::function<void(std::optional<Picture>)> picture;
        std::function<void(std::vector<float>)> heights;
    };

    std::vector<Request> requests;

    void picture(const Clip& clip, double time, std::stop_token stop,
                 std::function<void(std::optional<Picture>)> done) override {
        requests.push_back({clip.id, time, false, stop, std::move(done), {}});
    }
    void levels(const Shot&, const Clip& clip, std::int64_t, std::stop_token stop,
                std::function<void(std::vector<float>)> done) override {
        requests.push_back({clip.id, 0, true, stop, {}, std::move(done)});
    }
};

// A cache over a hand source the test keeps hold of.
struct HandCache {
    HandSource* source = new HandSource;
    ThumbnailCache cache{std::unique_ptr<ThumbnailSource>(source)};
};

inline Clip clipOf(std::int64_t id, MediaKind kind = MediaKind::video, std::string filename = "A001.mov") {
    Clip clip;
    clip.id = ClipID{id};
    clip.filename = std::move(filename);
    clip.path = "/footage/" + clip.filename;
    clip.kind = kind;
    clip.duration = 60;
    clip.width = 1920;
    clip.height = 1080;
    return clip;
}

inline Shot shotOf(std::int64_t id, const Clip& clip, TimeRange range = {10, 16.5}) {
    return Shot{ShotID{id}, clip.id, range, range.start, false};
}

inline ShotResult resultOf(const Shot& shot, const Clip& clip, double hit = 12) {
    return ShotResult(shot, clip, 1, hit, std::nullopt, {}, {}, false, {});
}

// Results of distinct shots numbered from `first`, ten to a clip.
inline std::vector<ShotResult> resultsOf(std::int64_t first, std::int64_t count) {
    std::vector<ShotResult> results;
    for (std::int64_t id = first; id < first + count; ++id) {
        const Clip clip = clipOf(1 + id / 10);
        results.push_back(resultOf(shotOf(id, clip, {double(id % 10), double(id % 10) + 1}), clip));
    }
    return results;
}

inline StudioAdapters searchAdapters() {
    StudioAdapters adapters = plainAdapters();
    adapters.embedder = std::make_shared<WordEmbedder>(std::vector<std::string>{"beach", "dog", "hello"});
    adapters.encoder = std::make_shared<JpegSequenceEncoder>();
    return adapters;
}

// A vector along one axis of the word embedder: axis 0 is "beach".
inline std::vector<float> along(std::size_t axis) {
    std::vector<float> vector(StudioStore::vectorValues, 0.0f);
    vector[axis] = 1;
    return vector;
}

// A real studio with one project in search, whose searches are recorded
// on their way to the real command.
struct SearchStudio {
    // With the search's adapters unless others are given.
    SearchStudio() = default;
    explicit SearchStudio(StudioAdapters adapters) : service(std::move(adapters)) {}

    StudioOnThread service{searchAdapters()};
    ProjectID project = service.thread.run([this] { return createProject(*service.store, "Shoot", {}, true).id; });

    std::mutex mutex;
    std::vector<SearchRequest> asked;
    std::optional<std::vector<Facet>> facets;
    int shotsMade = 0;

    // Work still queued on the studio thread, searches among it, ends
    // before the views and the record go.
    ~SearchStudio() {
        service.thread.run([] {});
    }

    // The flow's searches go through the record to the command it had, and
    // answer with the facets set by answerFacets, if any, in place of theirs.
    void record(SearchFlow& flow) {
        flow.setCommand([this, real = flow.command()](Studio& studio, const SearchRequest& ask) {
            {
                const std::lock_guard lock(mutex);
                asked.push_back(ask);
            }
            SearchAnswer answer = real(studio, ask);
            const std::lock_guard lock(mutex);
            if (facets) answer.response.facets = *facets;
            return answer;
        });
    }

    // The flow's answer, to a forced run of the field's text, has these
    // facets as if the footage had them; and so have the answers after it.
    bool answerFacets(SearchFlow& flow, const std::vector<Facet>& answered) {
        {
            const std::lock_guard lock(mutex);
            facets = answered;
        }
        flow.runSearch(true);
        return processEventsUntil([&] { return flow.lastFacets() == answered; });
    }

    std::vector<SearchRequest> asks() {
        const std::lock_guard lock(mutex);
        return asked;
    }

    // An indexed clip of `count` one-second shots along "beach", with a
    // file of its own, and proxy frames in colours that tell clips apart.
    std::vector<ShotID> addClip(const std::string& name, int count, std::optional<std::string> camera = std::nullopt,
                                MediaKind kind = MediaKind::video) {
        const std::filesystem::path file = service.dir / name;
        std::ofstream(file) << "footage";
        return service.thread.run([&] {
            StudioStore& store = *service.store;
            const ClipID clip = tarnix::addClip(store, project, file.string(), std::nullopt, kind, std::nullopt)->id;
            updateClipProbe(store, clip, count, 25, 1920, 1080, kind, false, camera, std::nullopt);
            std::vector<NewShot> shots;
            // Alike in "beach", apart otherwise, so that no two fold as takes.
            for (int k = 0; k < count; ++k) {
                std::vector<float> vector = along(0);
                vector[3 + std::size_t(shotsMade++) % (vector.size() - 4)] = 1;
                shots.push_back({{double(k), k + 1.0}, double(k) + 0.5, vector});
            }
            std::vector<ShotID> ids;
            for (const Shot& shot : replaceShots(store, clip, shots)) ids.push_back(shot.id);
            setIndexState(store, clip, IndexState::indexed, std::nullopt);
            return ids;
        });
    }

    std::vector<Project> storedProjects() {
        return service.thread.run([this] { return tarnix::projects(*service.store); });
    }
};

// The search area standing alone, as the window puts it together but with
// a recording host in the window's place: the query field with its saved
// chip, the strip and the grid in a frame of their own, the completion
// list, the search run, its helpers and the result actions, wired to each
// other as the window wires them. The viewer the host stands for shows the
// grid's selected result; the keys go to the frame when they leave the
// field, and the frame holds the overlays.
struct SearchArea : SearchStudio {
    ThumbnailCache thumbnails{*service.link};
    QWidget frame;
    RecordingSearchHost host{frame};
    QueryField& field = *new QueryField(&frame);
    QWidget& savedChip = *new QWidget(&frame);
    SteeringStrip& strip = *new SteeringStrip(&frame);
    ResultsGridController& grid = *new ResultsGridController(*service.link, thumbnails, &frame);
    CompletionList& list = *new CompletionList(&frame);
    SearchFlow flow{host, *service.link, field, grid, strip};
    CompletionFlow completer{host, *service.link, field, list, flow, grid};
    SavedSearchFlow saved{host, *service.link, field, flow, grid, savedChip};
    ResultActions actions{host, *service.link, field, flow, grid};

    SearchArea() {
        record(flow);
        wire();
        frame.setFocusPolicy(Qt::StrongFocus);
        frame.resize(1440, 860);
        field.setGeometry(0, 0, 1340, 30);
        // As wide as a saved search's chip needs: a narrower one cuts its
        // name. What lies past the frame's edge is not drawn.
        savedChip.setGeometry(1340, 0, 200, 30);
        strip.setGeometry(0, 30, 1440, 40);
        grid.setGeometry(0, 70, 1440, 790);
        list.move(0, 30);
        frame.show();
        QApplication::processEvents();
    }

    // The window has read its projects, the studio's one current.
    void loadProjects() {
        host.all = storedProjects();
        host.project = host.all.front();
        host.loaded = true;
    }

private:
    void wire() {
        wireSearchArea(host, field, strip, grid, list, flow, completer, saved);
        auto* row = new QHBoxLayout(&savedChip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        service.link->fanout().saved.listen(frame, [this] { saved.reloadSavedSearches(); });
    }
};

} // namespace tarnix::testing
