#pragma once

#include <QString>
#include <QStringList>

namespace tarnix {

// Starts a program that lives on after this process, in a session of its
// own, searched for on PATH when its name has no slash. It inherits only
// standard input, output and error: what else this process holds open (the
// server's listening socket, the studio's files, sockets of libraries that
// open theirs without close-on-exec) is not the new process's, and a
// listening socket it kept would keep the port from the next copy of
// Tarnix. False when the program could not be started.
bool startDetached(const QString& program, const QStringList& arguments);

} // namespace tarnix
