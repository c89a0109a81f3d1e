#include "app/running_copy.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>
#include <string>

#include "domain/base/log.h"

namespace tarnix {

namespace {

// Each path ends in a NUL, which no path holds; an empty one ends the list.
constexpr char separator = '\0';
constexpr char taken[] = "ok";
// More than any list of files a desktop passes.
constexpr qsizetype longestMessage = 1 << 20;
constexpr int answerWait = 1000;
constexpr char receivedProperty[] = "tarnix.received";

const Logger& copyLog() {
    static const Logger log("launch", "com.tarnix.Tarnix");
    return log;
}

} // namespace

QString RunningCopy::address() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/tarnix.socket";
}

RunningCopy::RunningCopy(Files onFiles) : onFiles_(std::move(onFiles)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = address();
    // A socket left by a copy that crashed answers no one.
    if (!server_->listen(path) && server_->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(path);
        server_->listen(path);
    }
    if (!server_->isListening())
        copyLog().error("later launches cannot hand over their files: " + server_->errorString().toStdString());
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(*socket); });
            // Whatever says nothing within the wait is dropped.
            QTimer::singleShot(answerWait * 5, socket, [socket] { socket->disconnectFromServer(); });
        }
    });
}

RunningCopy::~RunningCopy() { server_->close(); }

void RunningCopy::read(QLocalSocket& socket) {
    const QByteArray received = socket.property(receivedProperty).toByteArray() + socket.readAll();
    if (received.size() > longestMessage) return socket.abort();
    const bool whole = received == QByteArray(1, separator) || received.endsWith(QByteArray(2, separator));
    if (!whole) {
        socket.setProperty(receivedProperty, received);
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const QByteArray& part : received.split(separator)) {
        const std::filesystem::path file = part.toStdString();
        // Said from another folder than this copy's, a relative path would
        // name another file.
        if (file.is_absolute()) files.push_back(file);
    }
    socket.write(taken);
    socket.flush();
    socket.disconnectFromServer();
    copyLog().info("a later launch handed over " + std::to_string(files.size()) + " files");
    if (onFiles_) onFiles_(std::move(files));
}

bool RunningCopy::handOver(const std::vector<std::filesystem::path>& files) {
    QLocalSocket socket;
    socket.connectToServer(address());
    if (!socket.waitForConnected(answerWait)) return false;
    QByteArray message;
    for (const std::filesystem::path& file : files) {
        message += QByteArray::fromStdString(file.string());
        message += separator;
    }
    message += separator;
    socket.write(message);
    if (!socket.waitForBytesWritten(answerWait)) return false;
    while (socket.bytesAvailable() < qint64(sizeof taken) - 1)
        if (!socket.waitForReadyRead(answerWait)) return false;
    return socket.readAll().startsWith(taken);
}

} // namespace tarnix
