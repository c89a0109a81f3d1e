#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tarnix {

class TarnixFinalCutViewController;

// The page's handler "finalCut", published to the page over the web
// channel. It holds the controller weakly, so that the page never keeps the
// panel alive, and answers "The panel is closing." once it has gone.
class WeakHandler : public QObject {
    Q_OBJECT
public:
    explicit WeakHandler(std::weak_ptr<TarnixFinalCutViewController*> target, QObject* parent = nullptr)
        : QObject(parent), target_(std::move(target)) {}

    // The page's postMessage: its body and the id its promise waits under.
    Q_INVOKABLE void receive(const QJsonValue& body, int id);

Q_SIGNALS:
    // Settles the page's promise of that id: with the result's JSON text,
    // or rejects it with the error.
    void settled(int id, bool failed, const QString& result, const QString& error);

private:
    std::weak_ptr<TarnixFinalCutViewController*> target_;
};

// The script every page of the panel gets before its own: it defines
// window.webkit.messageHandlers.finalCut.postMessage, which returns a
// promise settled with the handler's answer.
QString handlerScript();

} // namespace tarnix
