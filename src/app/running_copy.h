#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <vector>

class QLocalSocket;
class QSocketNotifier;

namespace tarnix {

// One running copy of Tarnix per user. The first listens on a socket in the
// user's runtime folder, which only the user can reach; a later launch
// hands it the files it was opened with and ends, instead of running beside
// it on a port it cannot have and the same studio. On the GUI thread.
class RunningCopy final : public QObject {
public:
    using Files = std::function<void(std::vector<std::filesystem::path>)>;

    // Listens for later launches: each one's files (none for a launch
    // without) go to onFiles. A socket already at the address is taken
    // over: a copy that crashed left it, or the copy this one replaces in a
    // relaunch has yet to end.
    explicit RunningCopy(Files onFiles);
    // Removes the socket file only while it is the one this copy made, so
    // that a copy ending after its replacement leaves the new one reachable.
    ~RunningCopy() override;

    // Hands the files to the copy running for this user; true once it has
    // taken them, false when none runs or it does not answer within a
    // second.
    static bool handOver(const std::vector<std::filesystem::path>& files);
    // The socket's path.
    static QString address();

private:
    void listen();
    void accept();
    void read(QLocalSocket& socket);

    Files onFiles_;
    QByteArray path_;
    int listening_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    // The socket file as this copy made it: its device, inode and change
    // time tell it from one made at the same path later, even on an inode
    // number the file system gave again.
    struct stat made_ {};
};

} // namespace tarnix
