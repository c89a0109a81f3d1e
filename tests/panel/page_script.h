#pragma once

#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <optional>

#include "support/patience.h"

namespace tarnix::testing {

// Runs the event loop until the check holds or the time (patience unless
// given) has passed, resting between rounds rather than spinning.
template <typename Check>
bool processUntil(Check check, std::chrono::milliseconds longest = patience) {
    return QTest::qWaitFor(check, static_cast<int>(longest.count()));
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
