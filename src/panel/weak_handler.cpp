/*
 * Carries the page's messages to the controller and the answers back. The script's postMessage
 * stores a promise under a fresh id and calls receive, which queues the body for the controller's
 * bridge; the answer callback then queues the settled signal, and the script finds the promise by
 * its id. That id is the only link between a call and its answer, so it has to pass through
 * unchanged.
 */
#include "panel/weak_handler.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>

#include "panel/tarnix_final_cut_view_controller.h"

namespace tarnix {

namespace {

nlohmann::json fromQt(const QJsonValue& value) {
    // Wrapped in a list, as a document holds no bare text or number.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // With exceptions off, a failed parse gives a discarded value, which is no array, so the
    // caller gets null. A body of 5 travels as [5] and comes back as element 0.
    auto parsed = nlohmann::json::parse(text.toStdString(), nullptr, false);
    return parsed.is_array() && !parsed.empty() ? parsed[0] : nlohmann::json();
}

} // namespace

void WeakHandler::receive(const QJsonValue& body, int id) {
    // Each message gets its own turn of the GUI thread, as a task of its own.
    QMetaObject::invokeMethod(
        this,
        [this, body, id] {
            // The answer callback can outlive the handler, so it holds this guarded pointer, which
            // turns null when the handler is destroyed.
            QPointer<WeakHandler> handler(this);
            auto answer = [handler, id](std::optional<nlohmann::json> result, std::optional<std::string> error) {
                // Replies may come from any thread; the page hears them on the
                // handler's, if it is still there.
                if (handler.isNull()) return;
                QMetaObject::invokeMethod(
                    handler.data(),
                    [handler, id, result = std::move(result), error = std::move(error)] {
                        if (handler.isNull()) return;
                        // An error wins over a result. With neither, the page gets an empty
                        // object, so its JSON.parse still has text to read; invalid UTF-8 in a
                        // result is replaced, as dump would otherwise throw.
                        if (error)
                            Q_EMIT handler->settled(id, true, QString(), QString::fromStdString(*error));
                        else
                            Q_EMIT handler->settled(
                                id, false,
                                QString::fromStdString(
                                    result.value_or(nlohmann::json::object())
                                        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)),
                                QString());
                    },
                    Qt::QueuedConnection);
            };
            auto target = target_.lock();
            if (!target) return answer(std::nullopt, "The panel is closing.");
            (*target)->bridge(fromQt(body), answer);
        },
        Qt::QueuedConnection);
}

QString handlerScript() {
    QFile channel(":/qtwebchannel/qwebchannel.js");
    QString script;
    if (channel.open(QIODevice::ReadOnly)) script = QString::fromUtf8(channel.readAll());
    // The library text comes first, as connect needs QWebChannel. The channel is opened at the
    // first postMessage and later calls share its promise. An answered id is deleted from pending,
    // so a second answer to it is ignored.
    script += QStringLiteral(R"JS(
(function () {
  var pending = {};
  var next = 1;
  var handler = null;
  function connect() {
    if (!handler) {
      handler = new Promise(function (resolve) {
        new QWebChannel(qt.webChannelTransport, function (channel) {
          var finalCut = channel.objects.finalCut;
          finalCut.settled.connect(function (id, failed, result, error) {
            var waiting = pending[id];
            if (!waiting) return;
            delete pending[id];
            if (failed) waiting.reject(new Error(error));
            else waiting.resolve(JSON.parse(result));
          });
          resolve(finalCut);
        });
      });
    }
    return handler;
  }
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  window.webkit.messageHandlers.finalCut = {
    postMessage: function (body) {
      return connect().then(function (finalCut) {
        return new Promise(function (resolve, reject) {
          var id = next++;
          pending[id] = { resolve: resolve, reject: reject };
          finalCut.receive(body === undefined ? null : body, id);
        });
      });
    }
  };
})();
)JS");
    return script;
}

} // namespace tarnix
