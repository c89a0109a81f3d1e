#pragma once

#include <QWidget>

#include "app/studio_link.h"

namespace tarnix {

// The library area of a main window: the studio's projects, drives and
// organising pages come into it with the library window, and until then it
// is the bare page.
class LibraryViewController final : public QWidget {
public:
    explicit LibraryViewController(StudioLink& studio, QWidget* parent = nullptr);

    StudioLink& studio;
};

} // namespace tarnix
