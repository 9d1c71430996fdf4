// Story pictures: a canvas of RGB pixels to paint boxes on, written out as a PNG file with
// libpng. Stories are 1080x1920, the shape of a phone screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/result.h"

namespace plovrin::sandbox {

constexpr int kStoryWidth = 1080;
constexpr int kStoryHeight = 1920;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

class Canvas {
 public:
  Canvas(int width, int height, Rgb background);

  // Paints the box; the parts outside the canvas are left out.
  void fill(int x, int y, int width, int height, Rgb colour);

  int width() const { return width_; }
  int height() const { return height_; }

  // The picture as the bytes of a PNG file.
  Result<std::string> png() const;

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;  // rows top first, 3 bytes a pixel
};

}  // namespace plovrin::sandbox
