// Bitmap resources carried inside a native (non-Windows) gauge module.
// A Windows build holds its bitmaps as ordinary RT_BITMAP resources; a native
// build embeds the same bytes and exports them as `GaugeBitmapResources`, a
// table the host reads with dlsym. Both tables are generated from the gauge's
// resources/<Gauge>/bitmaps.txt by tools/artwork/make_bitmaps.py.
#pragma once

#include "gauge/records.h"

namespace gauge {

// One bitmap: `dib` holds what a Windows RT_BITMAP resource holds, i.e. the
// .bmp file without its 14-byte file header (BITMAPINFOHEADER, palette,
// pixel rows bottom-up, each padded to 4 bytes).
struct BitmapResource {
  UINT32 id;
  UINT32 size;
  const unsigned char* dib;
};

struct BitmapResourceTable {
  UINT32 count;
  const BitmapResource* entries;
};

}  // namespace gauge

#if !defined(_WIN32)
// Exported next to ImportTable and Linkage although gauges build with hidden
// visibility.
extern "C" __attribute__((visibility("default"))) const gauge::BitmapResourceTable GaugeBitmapResources;
#endif
