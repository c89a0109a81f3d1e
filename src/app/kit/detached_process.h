#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace tarnix {

// Starts a program that lives on after this process, in a session of its
// own, searched for on PATH when its name has no slash. It inherits only
// standard input, output and error: what else this process holds open (the
// server's listening socket, the studio's files, sockets of libraries that
// open theirs without close-on-exec) is not the new process's, and a
// listening socket it kept would keep the port from the next copy of
// Tarnix. False when the program could not be started.
bool startDetached(const QString& program, const QStringList& arguments);

// The same, and when the program ends, `ended` hears on the receiver's
// thread whether it succeeded (exit status 0), unless the receiver is gone
// by then. Nothing waits for it meanwhile: a program may run for hours.
bool startDetached(const QString& program, const QStringList& arguments, QObject& receiver,
                   std::function<void(bool succeeded)> ended);

// Opens a link in the application the desktop has for it (xdg-open, which
// answers only once it has tried: it is started when no browser or mail
// program stands behind it too). `notOpened` hears on the receiver's thread
// when the desktop could not open the link.
void openOnDesktop(const QString& address, QObject& receiver, std::function<void()> notOpened);

} // namespace tarnix
