// Background pictures of panel windows: PNG and BMP files in every common
// form (palette, 24- and 32-bit, RLE-compressed BMP), read through
// gdk-pixbuf. The gauges' own 8-bit bitmaps keep their strict reader
// (host/bitmap.h).
#pragma once

#include <filesystem>

#include "modules/bitmap.h"

namespace host {

// Reads a picture file into premultiplied ARGB. Its size is taken from the
// file's header and checked against the picture limits before any pixel is
// decoded. In a BMP, pure black is transparent, as the simulator shows the
// outside view through a panel picture's black; a PNG keeps its own
// transparency. Throws host::Error "cannot read background <path>: ...".
Bitmap read_picture_file(const std::filesystem::path& path);

}  // namespace host
