#pragma once

#include <QObject>
#include <functional>
#include <utility>

namespace tarnix {

// Lets a callback stand where a control wants an object and a slot:
// connect the control's signal to `fire`. Whoever connects it keeps it.
class ActionProxy final : public QObject {
public:
    explicit ActionProxy(std::function<void()> body, QObject* parent = nullptr)
        : QObject(parent), body(std::move(body)) {}

    const std::function<void()> body;

    void fire() { body(); }
};

} // namespace tarnix
