/*
 * Turns a PNG or BMP file into a premultiplied ARGB Bitmap. header_size reads the sides straight
 * from the header bytes and checks them against the picture limits before any decoder runs; a
 * Loader of the matching gdk-pixbuf type then gets the whole file, while on_size_prepared notes
 * whether the decoder's own size disagrees. The decoded pixbuf is accepted only when its size
 * matches the header and it has 8 bits a sample, after which each pixel is premultiplied, with
 * pure black in a BMP made transparent.
 */
#include "drawing/picture_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <string>

#include "files/error.h"
#include "files/input_files.h"

namespace host {
namespace {

struct HeaderSize {
  // Sides are long long so that the negated height of a BMP fits.
  const char* type = nullptr;  // gdk-pixbuf's loader name
  long long width = 0, height = 0;
};

// Four bytes, most significant first; the caller makes sure at + 4 is within the string.
std::uint32_t big_endian32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint8_t(b[at + 3]);
}

std::uint32_t little_endian32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// What the file's header says, read before any decoder sees the file.
HeaderSize header_size(const std::string& bytes, const std::string& what) {
  HeaderSize h;
  // Twenty-four bytes cover the signature, the first chunk's length and type, and the width and
  // height that follow at offsets 16 and 20.
  if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && bytes.compare(12, 4, "IHDR") == 0) {
    h = {"png", big_endian32(bytes, 16), big_endian32(bytes, 20)};
  } else if (bytes.size() >= 26 && bytes.compare(0, 2, "BM") == 0) {
    const std::uint32_t info_size = little_endian32(bytes, 14);
    // A 12-byte info header has little-endian 16-bit width at 18 and height at 20.
    if (info_size == 12) {  // OS/2 core header: 16-bit sides
      h = {"bmp", std::uint8_t(bytes[18]) | std::uint8_t(bytes[19]) << 8, std::uint8_t(bytes[20]) | std::uint8_t(bytes[21]) << 8};
    } else {
      // A negative height marks rows stored top down, so only its magnitude is the height: -100
      // gives 100.
      const auto height = static_cast<std::int32_t>(little_endian32(bytes, 22));
      h = {"bmp", static_cast<std::int32_t>(little_endian32(bytes, 18)), height < 0 ? -static_cast<long long>(height) : height};
    }
  } else {
    throw Error(what + ": neither a PNG nor a BMP picture");
  }
  // Refused here, before any decoder is created or pixel allocated.
  check_picture_size(static_cast<double>(h.width), static_cast<double>(h.height), what);
  return h;
}

struct Expected {
  int width, height;
  bool differs = false;
};

// Connected to the loader's size-prepared signal, which fires during decoding; any disagreement
// with the header is kept for read_picture_file to refuse.
void on_size_prepared(GdkPixbufLoader*, int width, int height, gpointer data) {
  auto* expected = static_cast<Expected*>(data);
  expected->differs = width != expected->width || height != expected->height;
}

class Loader {
 public:
  // A null loader means gdk-pixbuf has no loader of this type, which read_picture_file reports.
  explicit Loader(const char* type) : loader_(gdk_pixbuf_loader_new_with_type(type, nullptr)) {}
  ~Loader() {
    if (!loader_) return;
    // A loader that was never closed is closed before being released, its error ignored.
    if (!closed_) gdk_pixbuf_loader_close(loader_, nullptr);
    g_object_unref(loader_);
  }
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;
  GdkPixbufLoader* get() const { return loader_; }
  // Writes every byte and closes; returns the decoder's complaint, or "".
  std::string decode(const std::string& bytes) {
    GError* error = nullptr;
    // Close is called even when writing failed; its error is asked for only when writing
    // succeeded, so the write's GError is not overwritten.
    bool ok = gdk_pixbuf_loader_write(loader_, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
    // Set before closing so the destructor does not close the loader a second time.
    closed_ = true;
    ok = gdk_pixbuf_loader_close(loader_, ok ? &error : nullptr) && ok;
    std::string message = ok ? "" : (error && error->message ? error->message : "the picture could not be decoded");
    if (error) g_error_free(error);
    return message;
  }

 private:
  GdkPixbufLoader* loader_;
  bool closed_ = false;
};

// Rounds c * a / 255 to the nearest byte: c = 200 and a = 128 give (25600 + 127) / 255 = 100.
std::uint32_t premultiplied(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  const auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

}  // namespace

Bitmap read_picture_file(const std::filesystem::path& path) {
  const std::string what = "cannot read background " + path.string();
  const std::string bytes = read_input_file(path, kMaxPictureFileBytes, "background");
  const HeaderSize size = header_size(bytes, what);
  Loader loader(size.type);
  if (!loader.get()) throw Error(what + ": no " + std::string(size.type) + " decoder is installed");
  Expected expected{static_cast<int>(size.width), static_cast<int>(size.height)};
  // expected lives until this function returns, which outlasts the decoding that fires the signal.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &expected);
  if (const std::string problem = loader.decode(bytes); !problem.empty()) throw Error(what + ": " + problem);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // Eight bits a sample is needed because each channel is read below as one byte.
  if (!pixbuf || expected.differs || gdk_pixbuf_get_width(pixbuf) != expected.width ||
      gdk_pixbuf_get_height(pixbuf) != expected.height || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    throw Error(what + ": the decoded picture does not match its header");

  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const bool black_is_clear = std::strcmp(size.type, "bmp") == 0;
  // Three channels without alpha, four with it; stride may include padding past the last pixel.
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  Bitmap b;
  b.width = expected.width;
  b.height = expected.height;
  b.argb.resize(static_cast<std::size_t>(b.width) * b.height);
  for (int y = 0; y < b.height; ++y) {
    const guchar* row = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < b.width; ++x) {
      const guchar* p = row + static_cast<std::size_t>(x) * channels;
      std::uint32_t a = alpha ? p[3] : 255;
      // Only exact (0, 0, 0) counts: a BMP pixel of (0, 0, 1) stays opaque.
      if (black_is_clear && p[0] == 0 && p[1] == 0 && p[2] == 0) a = 0;
      b.argb[static_cast<std::size_t>(y) * b.width + x] = premultiplied(p[0], p[1], p[2], a);
    }
  }
  return b;
}

}  // namespace host
