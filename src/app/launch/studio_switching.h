#pragma once

#include <QObject>
#include <QStringList>
#include <filesystem>
#include <vector>

namespace tarnix {

class AppDelegate;
struct AppHooks;

// The files the desktop hands the application and the studio it works in:
// a studio package switches the studio by a relaunch, media are imported,
// and the File menu opens, creates, moves and backs up studios.
class StudioSwitching {
public:
    StudioSwitching(AppDelegate& app, const AppHooks& hooks);
    StudioSwitching(const StudioSwitching&) = delete;
    StudioSwitching& operator=(const StudioSwitching&) = delete;

    // Files handed over before the main window existed, imported once it
    // does.
    std::vector<std::filesystem::path> pendingURLs;

    // Studio packages switch the studio (the first one only; media beside
    // it are dropped); anything else is imported, now or once the main
    // window exists.
    void openURLs(const std::vector<std::filesystem::path>& urls);
    // What waited for the main window goes to its import.
    void importPending();
    // The open panel of studios; cancelled with no studio open, the
    // application ends.
    void runOpenStudioPanel();
    void newStudio();
    void moveStudio();
    void backUpStudio();
    // The paths of the command line that are not the relaunch's own.
    static std::vector<std::filesystem::path> documentArguments(const QStringList& arguments);

private:
    // Hands opened media to the main window's import, with no project.
    void addMediaURLs(const std::vector<std::filesystem::path>& urls);
    // Shows a backup written in the file manager, or names it on the
    // studio's page when there is none.
    void reveal(const std::filesystem::path& copy);

    AppDelegate& app_;
    const AppHooks& hooks_;
    // Results for the GUI thread come back through it.
    QObject context_;
};

} // namespace tarnix
