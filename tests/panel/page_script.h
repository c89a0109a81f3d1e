#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <optional>

namespace tarnix::testing {

// Runs the event loop until the check holds or the time has passed.
template <typename Check>
bool processUntil(Check check, std::chrono::milliseconds longest = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + longest;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Evaluates the script in the view's page and waits for its value.
inline QVariant evaluateIn(QWebEngineView& view, const QString& script) {
    std::optional<QVariant> value;
    view.page()->runJavaScript(script, [&value](const QVariant& got) { value = got; });
    processUntil([&] { return value.has_value(); });
    return value.value_or(QVariant());
}

// The text of the page's element, "" when there is none.
inline QString textIn(QWebEngineView& view, const QString& selector) {
    return evaluateIn(view, "(document.querySelector('" + selector + "') || {textContent: ''}).textContent").toString();
}

} // namespace tarnix::testing
