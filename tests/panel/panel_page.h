#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "page_script.h"
#include "panel/panel_web_view.h"
#include "panel/tarnix_final_cut_view_controller.h"
#include "support/patience.h"
#include "support/stand_in_editor.h"

namespace tarnix::testing {

// The answer a page got to one message.
struct PageAnswer {
    std::optional<nlohmann::json> result;
    std::optional<std::string> error;
};

// The panel as the editor shows it: its controller made with the stand-in
// editor's host and its view loaded with the real page, which the tests
// drive by script.
class PanelOnPage {
public:
    explicit PanelOnPage(StandInEditor& editor, bool loadPage = true)
        : controller(std::make_unique<TarnixFinalCutViewController>(editor.hostAccessor(), TARNIX_PANEL_RESOURCES)) {
        view = controller->view();
        webView = controller->webView();
        holder.setCentralWidget(view);
        holder.resize(320, 640);
        if (!loadPage) return;
        bool loaded = false;
        QObject::connect(webView, &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
        processUntil([&] { return loaded; });
    }

    // Evaluates the script in the page and waits for its value.
    QVariant evaluate(const QString& script) { return evaluateIn(*webView, script); }

    // Starts posting the message (a script expression) from the page to the
    // handler "finalCut"; answer(key) is filled once the promise settles.
    void send(const std::string& key, const std::string& message) {
        evaluate(QString::fromStdString("window.__answers = window.__answers || {};"
                                        "window.webkit.messageHandlers.finalCut.postMessage(" +
                                        message + ").then(r => window.__answers['" + key +
                                        "'] = JSON.stringify({result: r}), e => "
                                        "window.__answers['" +
                                        key + "'] = JSON.stringify({error: e.message}))"));
    }
    std::optional<PageAnswer> answer(const std::string& key) {
        const QVariant text = evaluate(QString::fromStdString("(window.__answers || {})['" + key + "'] || ''"));
        if (text.toString().isEmpty()) return std::nullopt;
        const auto parsed = nlohmann::json::parse(text.toString().toStdString());
        PageAnswer answer;
        if (parsed.contains("error")) answer.error = parsed["error"].get<std::string>();
        if (parsed.contains("result")) answer.result = parsed["result"];
        return answer;
    }
    // Posts and waits for the answer.
    PageAnswer post(const std::string& message, std::chrono::milliseconds longest = patience) {
        // Built by hand: g++ 12 misreads "k" + a number's text (-Wrestrict).
        std::string key = std::to_string(++keys_);
        key.insert(key.begin(), 'k');
        send(key, message);
        std::optional<PageAnswer> got;
        processUntil([&] { return (got = answer(key)).has_value(); }, longest);
        return got.value_or(PageAnswer{std::nullopt, std::string("no answer")});
    }
    // The text of an element of the page.
    std::string text(const std::string& selector) {
        return textIn(*webView, QString::fromStdString(selector)).toStdString();
    }

    QMainWindow holder;
    std::unique_ptr<TarnixFinalCutViewController> controller;
    QWidget* view = nullptr;
    // The page outlives its controller, as in the editor.
    PanelWebView* webView = nullptr;

private:
    int keys_ = 0;
};

} // namespace tarnix::testing
