#pragma once

#include <QImage>
#include <QSize>

#include "domain/footage/picture.h"

namespace tarnix {

// The picture's bytes as an image the views draw; its fourth byte is not
// transparency. A picture too large for an image gives a null one.
QImage imageOf(const Picture& picture);

// The image scaled smoothly to the size on the calling thread alone: halved
// by averaging while it is twice the size or more, then filtered
// bilinearly the rest of the way. Qt splits a smooth scaling of a large
// image among its global thread pool and the caller waits for the pool, for
// as long as a busy machine keeps it from a core; a view scaling as it
// paints cannot afford that wait. The image comes back in the format the
// raster engine copies fastest: RGB32 when it has no alpha, premultiplied
// ARGB32 otherwise. An empty size gives a null image.
QImage scaledHere(const QImage& image, QSize size);

} // namespace tarnix
