/*
 * Builds the outlines of the shaped pictures as signed distance functions: rounded rectangles from
 * RoundRectDistance, merged or notched with filleted blends and held by Slab as lambdas that
 * capture their sizes. Coverage and Inside read the same distance, so the soft edges and the hard
 * key edge follow one outline.
 */
#include "slab.h"

#include <algorithm>
#include <cmath>

namespace datagen {

float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  // q is how far the point lies past the rectangle shrunk by r; e.g. edges 0..10, r 2, point (12,
  // 5): qx 4, qy -3, distance 4 - 2 = 2.
  float qx = std::fabs(px - cx) - ((x1 - x0) / 2 - r), qy = std::fabs(py - cy) - ((y1 - y0) / 2 - r);
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

namespace {

// Union with a rounded fillet of size k where the two shapes meet.
float SmoothUnion(float a, float b, float k) {
  float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return b + (a - b) * h - k * h * (1 - h);
}

float SmoothSubtract(float a, float cut, float k) { return -SmoothUnion(-a, cut, k); }

}  // namespace

// A distance of -0.5 gives 1, 0 gives 0.5 and +0.5 gives 0.
float Slab::Coverage(float x, float y) const { return std::clamp(0.5f - Distance(x, y), 0.0f, 1.0f); }

Slab Slab::MainWindow() {
  return Slab([](float x, float y) {
    float body = RoundRectDistance(x, y, 0, 22, 422, 384, 12);
    float crown = RoundRectDistance(x, y, 288, 2, 388, 70, 16);
    float d = SmoothUnion(body, crown, 10);
    float leftWaist = RoundRectDistance(x, y, -20, 128, 5, 300, 8);
    float rightWaist = RoundRectDistance(x, y, 417, 128, 442, 300, 8);
    d = SmoothSubtract(d, leftWaist, 4);
    d = SmoothSubtract(d, rightWaist, 4);
    return d;
  });
}

Slab Slab::Plate(int w, int h) {
  return Slab([w, h](float x, float y) {
    return RoundRectDistance(x, y, 0, 0, static_cast<float>(w), static_cast<float>(h), 10);
  });
}

Slab Slab::Key(int w, int h) {
  return Slab([w, h](float x, float y) {
    return RoundRectDistance(x, y, 0.5f, 0.5f, static_cast<float>(w) - 0.5f, static_cast<float>(h) - 0.5f, 7);
  });
}

}  // namespace datagen
