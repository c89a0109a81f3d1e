#pragma once

#include <QTest>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "accessibility_ready.h"
#include "fake_tarnix.h"
#include "page_script.h"
#include "support/patience.h"
#include "support/stand_in_editor.h"

namespace tarnix::testing {

// The panel's plug-in docked in the stand-in editor on the X server, its
// page paired with a fake Tarnix (found through a studio's discovery file)
// and showing that Tarnix's shots with their pictures.
struct PanelInEditor {
    PanelInEditor() {
        const std::filesystem::path studio =
            std::filesystem::path(std::getenv("XDG_VIDEOS_DIR")) / "Tarnix" / "Harbour.tarnixstudio";
        std::filesystem::create_directories(studio);
        std::ofstream(studio / "serve.json") << nlohmann::json{{"url", tarnix.url()}, {"token", token}}.dump();
        editor.serve();
        editor.resize(1240, 760);
        editor.move(30, 30);
        editor.show();
        if (!editor.showPanel(TARNIX_PANEL_PLUGIN)) return;
        editor.activateWindow();
        if (!QTest::qWaitForWindowExposed(&editor, testing::patienceMs) || !waitUntilAccessible()) return;
        page = qobject_cast<QWebEngineView*>(editor.panelView());
        if (page == nullptr) return;
        page->setMinimumWidth(360);
        ready = processUntil([&] {
            return evaluateIn(*page, "[...document.querySelectorAll('.result img')].filter(i => i.complete && "
                                     "i.naturalWidth > 0).length")
                       .toInt() > 0;
        });
        evaluateIn(*page, "window.__drags = []; window.addEventListener('finalcutdrag', e => "
                          "window.__drags.push(JSON.stringify(e.detail)))");
    }

    std::string status() { return textIn(*page, "#status").toStdString(); }
    // How the drags the page heard of ended, in order.
    std::string drags() { return evaluateIn(*page, "window.__drags.join('|')").toString().toStdString(); }
    // Where an element of the page is, in the page's own widget.
    QPoint centreOf(const std::string& selector) {
        const QString box = evaluateIn(*page, QString::fromStdString("JSON.stringify(document.querySelector('" +
                                                                     selector + "').getBoundingClientRect())"))
                                .toString();
        const auto rect = nlohmann::json::parse(box.toStdString(), nullptr, false);
        if (!rect.is_object()) return {};
        return QPoint(static_cast<int>(rect["x"].get<double>() + rect["width"].get<double>() / 2),
                      static_cast<int>(rect["y"].get<double>() + rect["height"].get<double>() / 2));
    }
    // The widget the page draws in, which takes the mouse.
    QWidget* surface() const { return page->focusProxy(); }

    const std::string token = std::string(64, 'c');
    FakeTarnix tarnix;
    StandInEditor editor;
    QWebEngineView* page = nullptr;
    bool ready = false;
};

} // namespace tarnix::testing
