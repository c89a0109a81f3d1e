#pragma once

#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "panel/fetch.h"

namespace tarnix {

// The panel's web view. It keeps the drag the page has prepared, with its
// requests already under way, until the mouse uses or drops it, and tells
// the page how a drag ended.
class PanelWebView : public QWebEngineView {
public:
    struct Armed {
        std::string name;
        std::shared_ptr<Fetch> document;
        std::shared_ptr<Fetch> picture; // may be empty
    };

    explicit PanelWebView(QWidget* parent = nullptr) : QWebEngineView(parent) {}

    std::optional<Armed> armed;
    // Reports the end of a drag: a word and, for "failed", its text.
    std::function<void(const std::string& how, std::optional<std::string> why)> ended;
};

} // namespace tarnix
