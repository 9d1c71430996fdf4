/*
 * Paints solid boxes into a buffer of RGB bytes and turns that buffer into a PNG held in a string.
 * Drawing only touches the pixels; libpng comes in when png() hands them to encodePng, which feeds
 * them row by row while a callback gathers the output.
 */
#include "sandbox/stats/story_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

namespace plovrin::sandbox {

namespace {

// Called many times for one picture, so it appends; the io pointer is the string given to
// png_set_write_fn.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// With a null flush function libpng may fall back on its own, which takes the io pointer for a
// FILE.
void flushNothing(png_structp) {}

// libpng reports errors by longjmp, so nothing with a destructor may live in this frame
// between setjmp and the end: only plain pointers and numbers.
bool encodePng(const uint8_t* pixels, int width, int height, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first; an error in a later libpng call comes back here with another value,
  // and both structs are freed.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, appendPngBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Flat boxes compress well at the fastest level; a story is made while the client waits.
  png_set_compression_level(png, 1);
  // Sub stores each byte's difference from the pixel to the left, so a run of one colour becomes
  // zeros.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int row = 0; row < height; ++row) {
    png_write_row(png, pixels + static_cast<size_t>(row) * static_cast<size_t>(width) * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Canvas::Canvas(int width, int height, Rgb background)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
  fill(0, 0, width, height, background);
}

void Canvas::fill(int x, int y, int width, int height, Rgb colour) {
  // Both edges are clamped, not the width: x = -10 with width 30 paints columns 0 to 19.
  int left = std::clamp(x, 0, width_), right = std::clamp(x + width, 0, width_);
  int top = std::clamp(y, 0, height_), bottom = std::clamp(y + height, 0, height_);
  for (int row = top; row < bottom; ++row) {
    uint8_t* p = pixels_.data() +
                 (static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(left)) * 3;
    for (int column = left; column < right; ++column) {
      *p++ = colour.r;
      *p++ = colour.g;
      *p++ = colour.b;
    }
  }
}

Result<std::string> Canvas::png() const {
  std::string bytes;
  if (!encodePng(pixels_.data(), width_, height_, &bytes)) return errorf("could not write the PNG picture");
  return bytes;
}

}  // namespace plovrin::sandbox
