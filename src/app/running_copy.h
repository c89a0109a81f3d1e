#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace tarnix {

// One running copy of Tarnix per user. The first listens on a socket in the
// user's runtime folder, which only the user can reach; a later launch
// hands it the files it was opened with and ends, instead of running beside
// it on a port it cannot have and the same studio. On the GUI thread.
class RunningCopy final : public QObject {
public:
    using Files = std::function<void(std::vector<std::filesystem::path>)>;

    // Listens for later launches: each one's files (none for a launch
    // without) go to onFiles.
    explicit RunningCopy(Files onFiles);
    ~RunningCopy() override;

    // Hands the files to the copy running for this user; true once it has
    // taken them, false when none runs or it does not answer within a
    // second.
    static bool handOver(const std::vector<std::filesystem::path>& files);
    // The socket's path.
    static QString address();

private:
    void read(QLocalSocket& socket);

    Files onFiles_;
    QLocalServer* server_;
};

} // namespace tarnix
