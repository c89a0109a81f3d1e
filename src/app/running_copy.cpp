#include "app/running_copy.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/kit/alert.h"
#include "app/library/studio_files.h"
#include "domain/base/log.h"

namespace tarnix {

namespace {

// Each path ends in a NUL, which no path holds; an empty one ends the list.
constexpr char separator = '\0';
constexpr char taken[] = "ok";
// More than any list of files a desktop passes.
constexpr qsizetype longestMessage = 1 << 20;
constexpr int answerWait = 1000;
// How often a launch waiting for another copy looks again.
constexpr int waitRound = 100;
constexpr char receivedProperty[] = "tarnix.received";
constexpr int backlog = 50;

const Logger& copyLog() {
    static const Logger log("launch", "com.tarnix.Tarnix");
    return log;
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino && one.st_ctim.tv_sec == other.st_ctim.tv_sec &&
           one.st_ctim.tv_nsec == other.st_ctim.tv_nsec;
}

// Binds the socket to the path and listens; false with errno set when it
// cannot.
bool listenAt(int socket, const QByteArray& path) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof where.sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(where.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const auto bound = [&] { return ::bind(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0; };
    // A socket found there belongs to a copy that crashed, which answers no
    // one, or to the copy that relaunched into this one and is ending.
    if (!bound() && (errno != EADDRINUSE || ::unlink(path.constData()) != 0 || !bound())) return false;
    // The runtime folder is the user's alone already; the socket is too.
    return ::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(socket, backlog) == 0;
}

// What the copy that holds the studio is doing, as a launch waiting for
// it sees: it moves the studio, it has stopped listening (it closes), or it
// listens but takes no files (stopped, or its window thread busy).
enum class Holder { moving, closing, notAnswering };

Alert waitingAlert(Holder holder) {
    switch (holder) {
    case Holder::moving:
        return {"Tarnix is moving the studio.",
                "It opens here once the move is done. A large studio can take some minutes to copy to another drive.",
                {"Quit"}};
    case Holder::notAnswering:
        return {"Another copy of Tarnix has the studio open and isn't answering.",
                "It opens here once that copy answers or has ended.",
                {"Quit"}};
    case Holder::closing:
        break;
    }
    return {"Tarnix is still closing the studio.", "It opens here once its other copy has ended.", {"Quit"}};
}

// Quit while the other copy closes the studio asks that copy to quit as
// well: one already quitting then ends at once, as when asked twice, rather
// than hold the studio from every launch behind a drive that stopped
// answering. A copy moving the studio is left to finish.
void askHolderToQuit() {
    const std::optional<std::int32_t> holder = StudioFiles::studioHolder();
    if (!holder || *holder == ::getpid()) return;
    copyLog().notice("asking the copy of Tarnix that closes the studio to quit");
    ::kill(*holder, SIGTERM);
}

} // namespace

QString RunningCopy::address() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/tarnix.socket";
}

RunningCopy::RunningCopy(Files onFiles) : onFiles_(std::move(onFiles)), path_(QFile::encodeName(address())) {
    listen();
}

void RunningCopy::listen() {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0 || !listenAt(socket, path_) || ::stat(path_.constData(), &made_) != 0) {
        copyLog().error("later launches cannot hand over their files: " + std::generic_category().message(errno));
        if (socket >= 0) ::close(socket);
        return;
    }
    listening_ = socket;
    notifier_ = new QSocketNotifier(listening_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { accept(); });
}

RunningCopy::~RunningCopy() {
    if (listening_ < 0) return;
    notifier_->setEnabled(false);
    ::close(listening_);
    // A copy this one relaunched into may have taken the address over: its
    // socket is not this copy's to remove.
    struct stat now {};
    if (::stat(path_.constData(), &now) == 0 && sameFile(now, made_)) ::unlink(path_.constData());
}

void RunningCopy::accept() {
    for (int connection; (connection = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(connection)) {
            ::close(connection);
            delete socket;
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(*socket); });
        // Whatever says nothing within the wait is dropped.
        QTimer::singleShot(answerWait * 5, socket, [socket] { socket->disconnectFromServer(); });
    }
}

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

RunningCopy::Turn RunningCopy::handOver(const std::vector<std::filesystem::path>& files,
                                        std::optional<std::int32_t> replaced) {
    using Clock = std::chrono::steady_clock;
    QByteArray message;
    for (const std::filesystem::path& file : files) {
        message += QByteArray::fromStdString(file.string());
        message += separator;
    }
    message += separator;
    const Clock::time_point started = Clock::now();
    // One message a connection: a copy that reads it later, once its window
    // thread is free, must not find it twice.
    std::optional<Clock::time_point> sent;
    QLocalSocket socket;
    QEventLoop loop;
    std::optional<Turn> turn;
    const auto end = [&](Turn how) {
        if (turn) return;
        turn = how;
        loop.quit();
    };
    bool told = false;
    std::unique_ptr<QMessageBox> waiting;
    const auto round = [&] {
        if (turn) return;
        if (socket.bytesAvailable() >= qint64(sizeof taken) - 1) {
            if (socket.readAll().startsWith(taken)) return end(Turn::handedOver);
            socket.abort();
        }
        const bool replacing = replaced && StudioFiles::isRunning(*replaced);
        if (socket.state() != QLocalSocket::ConnectedState) {
            // Closed unread: the copy stopped listening, as an ending one does.
            sent.reset();
            socket.abort();
            if (!replacing) {
                socket.connectToServer(address());
                if (socket.waitForConnected(waitRound)) {
                    socket.write(message);
                    sent = Clock::now();
                } else {
                    socket.abort();
                }
            }
        }
        // A copy that holds no studio (one of an older Tarnix) is given its
        // second to answer; one that holds it is waited for.
        const bool answering = sent && Clock::now() - *sent < std::chrono::milliseconds(answerWait);
        if (!answering && StudioFiles::holdStudio()) return end(Turn::ours);
        if (told || Clock::now() - started < std::chrono::milliseconds(answerWait)) return;
        told = true;
        const Holder holder = !replacing && StudioFiles::pendingMove()                 ? Holder::moving
                              : sent && socket.state() == QLocalSocket::ConnectedState ? Holder::notAnswering
                                                                                       : Holder::closing;
        const Alert said = waitingAlert(holder);
        copyLog().notice("waiting for the copy of Tarnix that holds the studio: " + said.message.toStdString());
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
        waiting = alertBox(said);
        // Only a copy that is closing already is asked to end: one that is
        // merely slow to answer may be the copy the user works in.
        QObject::connect(waiting.get(), &QMessageBox::finished, [&, holder] {
            if (turn) return;
            if (holder == Holder::closing) askHolderToQuit();
            end(Turn::givenUp);
        });
        waiting->show();
    };
    QTimer poll;
    poll.setInterval(waitRound);
    QObject::connect(&poll, &QTimer::timeout, round);
    QObject::connect(&socket, &QLocalSocket::readyRead, round);
    round();
    if (turn) return *turn;
    poll.start();
    loop.exec();
    return *turn;
}

} // namespace tarnix
