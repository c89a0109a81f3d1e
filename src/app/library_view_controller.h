#pragma once

#include <QWidget>

#include "core/studio/studio.h"

namespace tarnix {

// The library area of a main window: the studio's projects, drives and
// organising pages come into it with the library window, and until then it
// is the bare page.
class LibraryViewController final : public QWidget {
public:
    explicit LibraryViewController(Studio& studio, QWidget* parent = nullptr);

    Studio& studio;
};

} // namespace tarnix
