#pragma once

#include <QString>
#include <functional>

namespace tarnix {

// Unmounts the file system mounted at the folder and powers its drive off,
// through UDisks2 on the system bus; the path travels as a D-Bus argument,
// never through a shell. Returns at once: `failed` gets the error's sentence
// on the GUI thread, and nothing is told on success.
void ejectDrive(const QString& mount, std::function<void(const QString& error)> failed);

} // namespace tarnix
