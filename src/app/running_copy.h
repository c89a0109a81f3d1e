#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QLocalSocket;
class QSocketNotifier;

namespace tarnix {

// One running copy of Tarnix per user. The first holds the studio
// (StudioFiles::holdStudio) and listens on a socket in the user's runtime
// folder, which only the user can reach; a later launch hands it the files
// it was opened with and ends, instead of running beside it on a port it
// cannot have and the same studio. On the GUI thread.
class RunningCopy final : public QObject {
public:
    using Files = std::function<void(std::vector<std::filesystem::path>)>;
    enum class Turn { handedOver, ours, givenUp };

    // Listens for later launches: each one's files (none for a launch
    // without) go to onFiles. A socket already at the address is taken
    // over: a copy that crashed left it, or the copy this one replaces in a
    // relaunch has yet to end.
    explicit RunningCopy(Files onFiles);
    // Removes the socket file only while it is the one this copy made, so
    // that a copy ending after its replacement leaves the new one reachable.
    ~RunningCopy() override;

    // Before anything of a launch: hands the files to the copy running for
    // this user once it takes them (handedOver), or takes the studio when
    // no copy answers within a second and none holds it (ours). While
    // another copy holds the studio without answering (its window thread
    // moves the studio before any window, or it is ending), the launch
    // waits for it to answer or end, saying so in a window after a second;
    // closing that window ends the wait (givenUp). A relaunch hands nothing
    // to the copy it replaces, which is ending, but waits for its end.
    static Turn handOver(const std::vector<std::filesystem::path>& files,
                         std::optional<std::int32_t> replaced = std::nullopt);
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
