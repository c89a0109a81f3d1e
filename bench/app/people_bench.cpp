// The people page rebuilt for a large studio: 300 named people, 300 face
// groups and 50 voices made into rows, laid out and painted, with every
// face picture already in the page's cache (a rebuild asks for none). The
// page makes rows as they come near the shown part of the list, so the
// second figure is the rest of that work: the page scrolled to its end a
// screen at a time, each screen painted (the figure over "screens" is the
// wait of one step). The CPU column is the GUI
// thread's own time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <string>

#include "app/people/people_controller.h"
#include "bench_application.h"

namespace tarnix {
namespace {

void fillLargeStudio(PeopleController& page) {
    QImage face(88, 88, QImage::Format_RGB32);
    face.fill(Qt::darkCyan);
    std::int64_t faceID = 1;
    for (int k = 0; k < 300; ++k) {
        Person person;
        person.id = PersonID{k + 1};
        person.name = "Person " + std::to_string(k);
        person.confirmed = k % 5;
        person.inferred = k % 11;
        person.voicesInferred = k % 3;
        page.people.push_back(person);
        page.representatives[person.id] = FaceID{faceID};
        page.thumbnails[FaceID{faceID++}] = face;
        FaceCluster group;
        group.id = k;
        group.faces = {FaceID{faceID}, FaceID{faceID + 1}, FaceID{faceID + 2}};
        group.representative = FaceID{faceID};
        page.thumbnails[FaceID{faceID}] = face;
        faceID += 3;
        page.clusters.push_back(group);
    }
    for (int k = 0; k < 50; ++k) {
        UnnamedVoice voice;
        voice.voice = Voice::unnamed(k + 1);
        voice.seconds = 30 + k;
        voice.clips = 1 + k % 4;
        page.voices.push_back(voice);
    }
    page.actions.onThumbnail = [](FaceID, FaceImageDone done) { done(std::nullopt); };
}

void rebuildingALargePeoplePage(benchmark::State& state) {
    bench::application();
    PeopleController page;
    page.resize(1100, 900);
    page.show();
    QApplication::processEvents();
    fillLargeStudio(page);
    for (auto _ : state) {
        page.rebuild(true);
        // The rows are shown and the old ones freed on the next turn, then
        // the page is painted as the person sees it.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        page.repaint();
    }
}
BENCHMARK(rebuildingALargePeoplePage)->Unit(benchmark::kMillisecond)->Iterations(10);

void scrollingALargePeoplePageToItsEnd(benchmark::State& state) {
    bench::application();
    PeopleController page;
    page.resize(1100, 900);
    page.show();
    QApplication::processEvents();
    fillLargeStudio(page);
    QScrollBar& bar = *page.scroll->verticalScrollBar();
    int screens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bar.setValue(0);
        page.rebuild(true);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        while (bar.value() < bar.maximum()) {
            bar.setValue(bar.value() + bar.pageStep());
            // Paints the part scrolled into view.
            QApplication::processEvents();
            ++screens;
        }
    }
    state.counters["screens"] = benchmark::Counter(screens, benchmark::Counter::kAvgIterations);
}
BENCHMARK(scrollingALargePeoplePageToItsEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace tarnix
