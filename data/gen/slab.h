// Outlines of the shaped pictures, as signed distance functions (negative
// inside, in pixels), so that the scene art and the window shape agree exactly.
#pragma once

#include <functional>

namespace datagen {

class Slab {
 public:
  // The main window: a slab with a raised crown on the upper right (holding
  // the seal), a waist notched into both sides and rounded corners.
  static Slab MainWindow();
  // A plain plate with rounded corners filling w x h.
  static Slab Plate(int w, int h);
  // An image button's key: a rounded plate filling w x h.
  static Slab Key(int w, int h);

  float Distance(float x, float y) const { return distance_(x, y); }
  // Anti-aliased coverage at a point (pixel centres are at +0.5).
  float Coverage(float x, float y) const;
  // Whether the pixel (x, y) belongs to the shape: the hard edge of the key colour.
  bool Inside(int x, int y) const { return Distance(x + 0.5f, y + 0.5f) <= 0; }

 private:
  explicit Slab(std::function<float(float, float)> d) : distance_(std::move(d)) {}
  std::function<float(float, float)> distance_;
};

float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r);

}  // namespace datagen
