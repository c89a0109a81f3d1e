// The coverage sheet taking a project of 400 moments over eight parts of the
// day, each with picks, and suggested rejects of all five reasons: rows
// rebuilt, the selection restored, the summary counted and the visible rows
// painted, as a reload after every edit does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>

#include "app/coverage/coverage_view.h"
#include "bench_application.h"

namespace tarnix {
namespace {

Coverage sheetOf(int moments) {
    Coverage sheet;
    sheet.project = ProjectID{1};
    for (int part = 0; part < 8; ++part)
        sheet.chapters.push_back({"part" + std::to_string(part), "Part " + std::to_string(part), {}, {}, 10});
    for (int at = 0; at < moments; ++at) {
        MomentCoverage row;
        row.moment.key = "own/" + std::to_string(at);
        row.moment.name = "Moment " + std::to_string(at);
        row.moment.query = row.moment.name;
        if (at % 9 != 8) row.chapter = "part" + std::to_string(at % 9);
        row.mark = static_cast<MomentCoverage::Mark>(at % 3);
        row.shots = at % 3 == 2 ? 0 : 3;
        row.takes = 2;
        row.angles = 2;
        row.seconds = 42;
        row.voices = {"Ann", "Ben"};
        for (int pick = 0; pick < (at % 3 == 2 ? 0 : 6); ++pick) {
            MomentPick made;
            made.shot.id = ShotID{at * 10 + pick + 1};
            made.range = {0, 3.5};
            row.picks.push_back(made);
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

std::vector<Suggestion> suggestionsOf(int each) {
    std::vector<Suggestion> all;
    for (RejectReason reason : allRejectReasons)
        for (int at = 0; at < each; ++at) {
            Suggestion made;
            made.shot.id = ShotID{100000 + static_cast<std::int64_t>(all.size())};
            made.shot.range = {0, 1.5};
            made.reason = reason;
            all.push_back(made);
        }
    return all;
}

void settingASheetOf400Moments(benchmark::State& state) {
    bench::application();
    CoverageView view;
    view.resize(1200, 700);
    view.show();
    QApplication::processEvents();
    const Coverage sheet = sheetOf(static_cast<int>(state.range(0)));
    const std::vector<Suggestion> suggestions = suggestionsOf(12);
    view.setSheet(sheet, suggestions);
    view.moveSelection(1);
    for (auto _ : state) {
        view.setSheet(sheet, suggestions);
        view.repaint();
    }
}
BENCHMARK(settingASheetOf400Moments)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix
