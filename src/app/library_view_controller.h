#pragma once

#include <QWidget>

#include "app/studio_link.h"

namespace tarnix {

class LibraryPage;

// The library area of a main window: the studio's projects, drives and
// organising pages come into it with the library window; until then it
// shows its page alone, with the studio's overview.
class LibraryViewController final : public QWidget {
public:
    explicit LibraryViewController(StudioLink& studio, QWidget* parent = nullptr);

    StudioLink& studio;
    LibraryPage& page;
};

} // namespace tarnix
