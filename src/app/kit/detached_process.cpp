#include "app/kit/detached_process.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace tarnix {

namespace {

std::optional<pid_t> spawn(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments) words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv.front(), &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) return std::nullopt;
    return child;
}

// Collected when it ends, so that a program that ends before this process
// does is not kept as a zombie; a process that ends first hands the child
// to the system, which collects it.
void collectWhenItEnds(pid_t child) {
    std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
}

// Watches a child through a descriptor that becomes readable when it ends,
// on the receiver's thread, so that no thread of ours calls back into it.
class ExitWatch : public QObject {
public:
    ExitWatch(pid_t child, int ending, QObject& receiver, std::function<void(bool)> ended)
        : QObject(&receiver), child_(child), ending_(ending), notifier_(ending, QSocketNotifier::Read, this),
          ended_(std::move(ended)) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { collect(); });
    }
    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;
    ~ExitWatch() override {
        if (ending_ < 0) return;
        ::close(ending_);
        collectWhenItEnds(child_);
    }

private:
    void collect() {
        int status = 0;
        if (::waitpid(child_, &status, WNOHANG) != child_) return;
        notifier_.setEnabled(false);
        ::close(ending_);
        ending_ = -1;
        const std::function<void(bool)> ended = std::move(ended_);
        deleteLater();
        ended(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    pid_t child_;
    int ending_;
    QSocketNotifier notifier_;
    std::function<void(bool)> ended_;
};

} // namespace

bool startDetached(const QString& program, const QStringList& arguments) {
    const std::optional<pid_t> child = spawn(program, arguments);
    if (!child) return false;
    collectWhenItEnds(*child);
    return true;
}

bool startDetached(const QString& program, const QStringList& arguments, QObject& receiver,
                   std::function<void(bool succeeded)> ended) {
    const std::optional<pid_t> child = spawn(program, arguments);
    if (!child) return false;
    const int ending = static_cast<int>(::syscall(SYS_pidfd_open, *child, 0));
    if (ending < 0) {
        // A kernel without process descriptors: its end goes unheard.
        collectWhenItEnds(*child);
        return true;
    }
    new ExitWatch(*child, ending, receiver, std::move(ended));
    return true;
}

void openOnDesktop(const QString& address, QObject& receiver, std::function<void()> notOpened) {
    const bool started = startDetached("xdg-open", {address}, receiver, [notOpened](bool opened) {
        if (!opened) notOpened();
    });
    if (!started) notOpened();
}

} // namespace tarnix
