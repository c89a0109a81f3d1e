/*
 * Turns a length in seconds into a short text of hours and minutes, and builds a row of push
 * buttons from a list of entries. The two are independent and keep no state.
 */
#include "app/library/duration_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <cstdio>

#include "app/kit/responder_chain.h"

namespace tarnix {

QString durationText(double seconds) {
    // Cut down, not rounded: 3599 seconds give 59 and "59 m", while 3661 give 61 and "1 h 01 m".
    const auto minutes = static_cast<std::int64_t>(seconds / 60);
    if (minutes < 60) return QString::number(minutes < 2 ? 1 : minutes) + " m";
    char text[64];
    std::snprintf(text, sizeof text, "%lld h %02lld m", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return text;
}

QWidget* buttonRow(const std::vector<RowButton>& buttons, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const RowButton& entry : buttons) {
        auto* button = new QPushButton(entry.title, row);
        button->setObjectName(entry.selector);
        // Target and selector are copied into the handler, so the entries may be gone by the time
        // of a click.
        QObject::connect(button, &QPushButton::clicked, row,
                         [target = entry.target, selector = std::string(entry.selector)] {
                             if (target)
                                 target();
                             else
                                 ResponderChain::sendAction(selector);
                         });
        layout->addWidget(button);
    }
    return row;
}

} // namespace tarnix
