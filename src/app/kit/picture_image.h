#pragma once

#include <QImage>

#include "domain/footage/picture.h"

namespace tarnix {

// The picture's bytes as an image the views draw; its fourth byte is not
// transparency. A picture too large for an image gives a null one.
QImage imageOf(const Picture& picture);

} // namespace tarnix
