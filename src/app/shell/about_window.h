#pragma once

#include <QString>
#include <memory>

class QLabel;
class QWidget;

namespace tarnix {

class UtilityWindow;

// About Tarnix: a small window of its own with the mark, the name and the
// version, which leaves the menu bar and the other windows free; Escape or
// Close takes it away. Made once and shown again on each request. On the
// GUI thread.
class AboutWindow {
public:
    AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;
    ~AboutWindow();

    // Brings the window to the front, where it was last.
    void show();

    QWidget& window() const;
    // "Version " and the version with its build, as the reports name it.
    static QString versionLine();

private:
    std::unique_ptr<UtilityWindow> window_;
};

} // namespace tarnix
