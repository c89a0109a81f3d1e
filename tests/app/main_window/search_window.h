#pragma once

#include <QApplication>
#include <memory>
#include <vector>

#include "app/main_window/main_view_controller.h"
#include "app/search/search_fixture.h"
#include "support/work_area_probe.h"

namespace tarnix::testing {

// A main window's work area over a real studio with one project in search.
struct SearchWindow : SearchStudio {
    std::unique_ptr<MainViewController> owned = std::make_unique<MainViewController>(*service.link);
    MainViewController& main = *owned;
    SearchFlow& flow = *testing::probe(main).search();
    ResultsGridController& grid = *testing::probe(main).grid();
    QueryField& field = *testing::probe(main).queryField();

    SearchWindow() {
        record(flow);
        main.resize(1440, 860);
        main.show();
        QApplication::processEvents();
    }
    // The work area goes before the studio's last work is waited for.
    ~SearchWindow() {
        service.thread.run([] {});
    }

    // The window has read its projects, the studio's one current.
    void loadProjects() {
        std::vector<Project> projects = storedProjects();
        probe(main).projects().current = projects.front();
        probe(main).projects().set(std::move(projects));
    }
};

} // namespace tarnix::testing
