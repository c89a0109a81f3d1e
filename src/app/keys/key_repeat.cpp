#include "app/keys/key_repeat.h"

#include <QGuiApplication>

// Last: Xlib defines macros (None, Status, Bool) that other headers use as names.
#include <X11/XKBlib.h>

namespace tarnix {

bool sendKeyRepeatsAsPresses() {
    const auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) return false;
    // The flag belongs to the connection that asks: Qt's own, which gets the
    // key events.
    Bool supported = False;
    return XkbSetDetectableAutoRepeat(x11->display(), True, &supported) == True && supported == True;
}

} // namespace tarnix
