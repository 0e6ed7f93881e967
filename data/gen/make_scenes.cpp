// Writes the scene pictures and the main window's pictures:
//  m00.bmp  422 x 384  intro: a steel slab with the raised VESK logo, a red
//                      seal in its crown and a calm recessed band for the intro line
//  m02.bmp  422 x 384  install and games: the same slab with one large calm
//                      recessed panel for the destination, board and progress screens
//  m01.bmp  650 x 450  behind the NFO text: a wide plate with a calm text field
//                      and a scroll groove on the right
//  viewport.bmp        436 x 406 shape picture of the main window (fuchsia is cut away)
//  buttonN_up.bmp, buttonN_down.bmp  the four image buttons (fuchsia outside their shape)
//  nfoview.bmp         655 x 456 shape picture of the NFO viewer (yellow is cut away)
//  nfo_close_up.bmp, nfo_close_down.bmp  the NFO viewer's close button (yellow outside)
//
// Each scene picture is also its own bumpmap (its grey levels are heights), so
// the baked lighting stays gentle and the brightness follows the height: raised
// parts are light, recesses dark, and the areas that carry text are flat.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "canvas.h"
#include "palette.h"
#include "slab.h"

namespace {

using namespace datagen;

std::string gBoldFont;

struct Scene {
  Field height;    // 0..1
  Picture albedo;  // base colour
  Field gloss;     // 0..1: how polished (specular strength)
  Scene(int w, int h) : height(w, h), albedo(w, h), gloss(w, h) {}
};

// Brushed steel: fine horizontal streaks with a faint large-scale cloudiness.
Color BrushedSteel(int x, int y, Color tint) {
  // Kept faint: every grey step of the picture bends the light, and strong
  // streaks would smear it into stripes.
  float streak = Fbm(101, x * 0.012f, y * 0.45f, 3);
  float cloud = Fbm(103, x * 0.008f, y * 0.008f, 3);
  return tint * (0.92f + 0.05f * streak + 0.08f * cloud);
}

// Raises (amount > 0) or sinks (amount < 0) the area of `mask` with a bevel of
// the given width, writing colour where the mask covers.
void Emboss(Scene& s, const Field& mask, float amount, float bevel) {
  Field dist = InsideDistance(mask);
  for (size_t i = 0; i < dist.values.size(); ++i) {
    float t = std::min(dist.values[i], bevel) / bevel;
    t = t * t * (3 - 2 * t);
    s.height.values[i] += amount * t;
  }
}

Field RectMask(int w, int h, float x0, float y0, float x1, float y1, float r) {
  Field m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.at(x, y) = RoundRectCoverage(x + 0.5f, y + 0.5f, x0, y0, x1, y1, r);
  return m;
}

Field DiscMask(int w, int h, float cx, float cy, float radius) {
  Field m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.at(x, y) = Clamp01(radius - std::hypot(x + 0.5f - cx, y + 0.5f - cy) + 0.5f);
  return m;
}

void Paint(Scene& s, const Field& mask, Color color, float gloss) {
  for (size_t i = 0; i < mask.values.size(); ++i) {
    float m = mask.values[i];
    if (m <= 0) continue;
    s.albedo.pixels[i] = Mix(s.albedo.pixels[i], color, m);
    s.gloss.values[i] = s.gloss.values[i] + (gloss - s.gloss.values[i]) * m;
  }
}

// A flat, recessed panel: its floor is one calm colour and one height, so the
// text drawn on it stays readable under every light.
void RecessedPanel(Scene& s, float x0, float y0, float x1, float y1, Color floor) {
  Field m = RectMask(s.height.width, s.height.height, x0, y0, x1, y1, 6);
  Emboss(s, m, -0.22f, 4);
  Field inner = RectMask(s.height.width, s.height.height, x0 + 4, y0 + 4, x1 - 4, y1 - 4, 3);
  Paint(s, inner, floor, 0.05f);
}

// Makes a rectangle perfectly level and of one colour: the floor of a panel
// where text is drawn, guaranteed calm whatever surrounds it.
void Level(Scene& s, int x0, int y0, int x1, int y1, float height, Color floor) {
  for (int y = std::max(0, y0); y <= std::min(s.height.height - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(s.height.width - 1, x1); ++x) {
      s.height.at(x, y) = height;
      s.albedo.at(x, y) = floor;
      s.gloss.at(x, y) = 0.05f;
    }
}

float LevelOf(const Scene& s, int x, int y) { return s.height.at(x, y); }

void Rivet(Scene& s, float cx, float cy) {
  const int w = s.height.width, h = s.height.height;
  for (int y = std::max(0, static_cast<int>(cy) - 6); y < std::min(h, static_cast<int>(cy) + 7); ++y)
    for (int x = std::max(0, static_cast<int>(cx) - 6); x < std::min(w, static_cast<int>(cx) + 7); ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      if (d < 4.5f) {
        s.height.at(x, y) += 0.16f * std::sqrt(std::max(0.0f, 1 - (d * d) / 20.25f));
        s.gloss.at(x, y) = 0.9f;
        s.albedo.at(x, y) = Rgb8(190, 195, 205);
      }
    }
}

// Raised letters with a chiselled bevel.
void RaisedText(Scene& s, const std::string& text, int size, float x, float baseline, float tracking, float amount,
                float bevel, Color color, float gloss) {
  Field mask(s.height.width, s.height.height);
  RenderText(mask, gBoldFont, text, size, x, baseline, tracking);
  Emboss(s, mask, amount, bevel);
  Paint(s, mask, color, gloss);
}

float TextWidth(const std::string& text, int size, float tracking) {
  return MeasureText(gBoldFont, text, size, tracking) - tracking;
}

// The seal in the crown: a gold bezel holding a red gem with a star cut into it.
void Seal(Scene& s, float cx, float cy) {
  const int w = s.height.width, h = s.height.height;
  Field bezel = DiscMask(w, h, cx, cy, 17);
  Emboss(s, bezel, 0.16f, 3);
  Paint(s, bezel, Rgb8(205, 165, 80), 0.8f);
  Field gem = DiscMask(w, h, cx, cy, 12);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float g = gem.at(x, y);
      if (g <= 0) continue;
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / 12;
      float a = std::atan2(y + 0.5f - cy, x + 0.5f - cx);
      float star = std::pow(std::fabs(std::cos(a * 2.5f + 1.5708f)), 8.0f) * (1 - d);
      s.height.at(x, y) += g * (0.12f * std::sqrt(std::max(0.0f, 1 - d * d)) + 0.06f * star);
      s.albedo.at(x, y) = Mix(s.albedo.at(x, y), Mix(Rgb8(200, 30, 40), Rgb8(255, 150, 140), star), g);
      s.gloss.at(x, y) = 1.0f;
    }
}

Scene BaseSlab(int w, int h, const Slab& slab, Color steel) {
  Scene s(w, h);
  Field mask(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      mask.at(x, y) = slab.Coverage(x + 0.5f, y + 0.5f);
      s.albedo.at(x, y) = BrushedSteel(x, y, steel);
      s.gloss.at(x, y) = 0.35f;
      s.height.at(x, y) = 0.45f;
    }
  // A rolled rim along the outline: up over the first pixels, then a small
  // step down onto the plate.
  Field dist = InsideDistance(mask);
  for (size_t i = 0; i < dist.values.size(); ++i) {
    float d = dist.values[i];
    float rim = Smoothstep(0, 4, d) * 0.22f - Smoothstep(6, 9, d) * 0.14f;
    s.height.values[i] += rim - 0.08f;
    if (mask.values[i] < 0.5f) s.height.values[i] = 0, s.albedo.pixels[i] = Rgb8(20, 20, 24);
  }
  return s;
}

// A thin groove cut into the plate along a rounded rectangle.
void EngravedFrame(Scene& s, float x0, float y0, float x1, float y1, float r, float depth) {
  for (int y = 0; y < s.height.height; ++y)
    for (int x = 0; x < s.height.width; ++x) {
      float d = std::fabs(RoundRectDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, r));
      if (d < 1.5f) s.height.at(x, y) -= depth * (1 - d / 1.5f);
    }
}

// A row of engraved vent slots, each a short rounded groove.
void Vents(Scene& s, float x0, float y0, int count, float length, float pitch) {
  for (int i = 0; i < count; ++i) {
    float y = y0 + i * pitch;
    Field m = RectMask(s.height.width, s.height.height, x0, y, x0 + length, y + 4, 2);
    Emboss(s, m, -0.14f, 1.5f);
    Paint(s, m, Rgb8(40, 44, 54), 0.0f);
  }
}

// Raised horizontal ribs, like the grip of a machine's cover plate.
void Ribs(Scene& s, int x0, int y0, int x1, int y1, int pitch, float amount) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float t = static_cast<float>((y - y0) % pitch) / pitch;
      float rib = std::sin(t * 3.14159265f);
      float fade = Smoothstep(0, 6, static_cast<float>(std::min(x - x0, x1 - x)));
      s.height.at(x, y) += amount * rib * fade;
    }
}

// The dark rail along the bottom edge that the image buttons sit on.
void ButtonRail(Scene& s) {
  Field m = RectMask(s.height.width, s.height.height, 0, 346, 422, 400, 4);
  Emboss(s, m, -0.18f, 3);
  Paint(s, m, Rgb8(70, 74, 86), 0.1f);
}

Picture Finish(const Scene& s) {
  ShadeParams shade;
  shade.relief = 14;
  shade.ambient = 0.55f;
  shade.diffuse = 0.55f;
  shade.specular = 0;
  Picture lit = Shade(s.height, s.albedo, shade);
  ShadeParams gloss = shade;
  gloss.ambient = 0;
  gloss.diffuse = 0;
  gloss.specular = 0.5f;
  gloss.shininess = 30;
  Picture hi = Shade(s.height, Picture(s.height.width, s.height.height, {1, 1, 1}), gloss);
  Picture out(s.height.width, s.height.height);
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    // Brightness follows height so that the picture also reads as relief.
    float k = 0.55f + 0.9f * s.height.values[i];
    out.pixels[i] = lit.pixels[i] * k + hi.pixels[i] * s.gloss.values[i];
  }
  return out;
}

const Color kSteel = Rgb8(150, 160, 178);
const Color kPanelFloor = Rgb8(118, 126, 146);
const Color kGold = Rgb8(210, 170, 90);

Scene IntroScene(const Slab& slab) {
  Scene s = BaseSlab(422, 384, slab, kSteel);
  const float logoSize = 92, tracking = 4;
  float lw = TextWidth("VESK", static_cast<int>(logoSize), tracking);
  RaisedText(s, "VESK", static_cast<int>(logoSize), 211 - lw / 2, 174, tracking, 0.3f, 6, kGold, 0.7f);
  float sw = TextWidth("INSTALLER", 14, 9);
  RaisedText(s, "INSTALLER", 14, 211 - sw / 2, 207, 9, 0.1f, 1.5f, Rgb8(180, 190, 210), 0.4f);
  Seal(s, 337.5f, 50.5f);
  EngravedFrame(s, 20, 86 - 4, 400, 220, 10, 0.12f);
  Vents(s, 34, 36, 4, 70, 9);
  RecessedPanel(s, 24, 226, 398, 286, kPanelFloor);
  Level(s, 30, 231, 392, 281, LevelOf(s, 211, 256), kPanelFloor);
  Ribs(s, 40, 298, 382, 336, 6, 0.07f);
  ButtonRail(s);
  for (auto [x, y] : {std::pair{16.f, 40.f}, {406.f, 90.f}, {16.f, 334.f}, {406.f, 334.f}}) Rivet(s, x, y);
  return s;
}

Scene InstallScene(const Slab& slab) {
  Scene s = BaseSlab(422, 384, slab, kSteel);
  float lw = TextWidth("VESK", 30, 2);
  RaisedText(s, "VESK", 30, 36, 56, 2, 0.22f, 3, kGold, 0.7f);
  RaisedText(s, "INSTALLER", 12, 36 + lw + 12, 55, 5, 0.08f, 1.2f, Rgb8(180, 190, 210), 0.4f);
  Seal(s, 337.5f, 50.5f);
  RecessedPanel(s, 30, 64, 392, 326, kPanelFloor);
  Level(s, 35, 69, 387, 321, LevelOf(s, 211, 200), kPanelFloor);
  ButtonRail(s);
  for (auto [x, y] : {std::pair{16.f, 40.f}, {16.f, 334.f}, {406.f, 334.f}}) Rivet(s, x, y);
  return s;
}

Scene NfoScene() {
  const int w = 650, h = 450;
  Slab plate = Slab::Plate(w, h);
  Scene s = BaseSlab(w, h, plate, kSteel);
  RaisedText(s, "VESK", 26, 12, 33, 2, 0.2f, 2.5f, kGold, 0.7f);
  RaisedText(s, "RELEASE  INFORMATION", 10, 110, 30, 3, -0.08f, 1.0f, Rgb8(70, 76, 92), 0.1f);
  RecessedPanel(s, -12, 41, 619, 449, kPanelFloor);
  Level(s, 0, 43, 612, 447, 0.15f, kPanelFloor);
  RecessedPanel(s, 613, 36, 647, 446, kScrollGroove);
  return s;
}

// The scroll groove's floor in its exact colour (the thumb's corners match it),
// with a raised arrow at each end where the arrows are clicked.
void FinishScrollGroove(Picture& p) {
  for (int y = 40; y <= 442; ++y)
    for (int x = 617; x <= 641; ++x) p.at(x, y) = kScrollGroove;
  auto arrow = [&](float tipY, float baseY) {
    for (int y = 40; y <= 442; ++y)
      for (int x = 617; x <= 641; ++x) {
        float t = (y + 0.5f - tipY) / (baseY - tipY);  // 0 at the tip, 1 at the base
        if (t < 0 || t > 1) continue;
        float cover = Clamp01(t * 7 + 0.5f - std::fabs(x + 0.5f - 629.5f));
        p.at(x, y) = Mix(p.at(x, y), Rgb8(96, 102, 118), cover);
      }
  };
  arrow(47, 59);
  arrow(435, 423);
}

const Color kFuchsiaKey = Rgb8(255, 0, 255);  // the main window's cut-away colour
const Color kYellowKey = Rgb8(255, 255, 0);   // the NFO viewer's cut-away colour

Picture CutOut(const Picture& picture, const Slab& slab, int w, int h, Color key = kFuchsiaKey) {
  Picture out(w, h, key);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (picture.Contains(x, y) && slab.Inside(x, y)) out.at(x, y) = picture.at(x, y);
  return out;
}

struct ButtonSpec {
  const char* label;
  int x, y, w, h;
};

constexpr ButtonSpec kButtons[4] = {
    {"INSTALL", 0, 352, 100, 33}, {"NFO", 127, 352, 101, 33}, {"MUSIC", 255, 352, 101, 33}, {"X", 382, 351, 37, 34}};

// An image button: a raised steel key with its label cut in (up), or the same
// key pushed into the slab, its label lit amber from behind (down); fuchsia
// outside its rounded outline.
Picture Button(const ButtonSpec& button, bool down, Color key = kFuchsiaKey) {
  const int w = button.w, h = button.h;
  Slab shape = Slab::Key(w, h);
  Scene s(w, h);
  Field mask(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      mask.at(x, y) = shape.Coverage(x + 0.5f, y + 0.5f);
      s.albedo.at(x, y) = BrushedSteel(button.x + x, button.y + y, down ? kSteel * 0.78f : kSteel);
      s.gloss.at(x, y) = down ? 0.15f : 0.4f;
      s.height.at(x, y) = down ? 0.25f : 0.0f;
    }
  // Up: a domed key. Down: a dish, its rim high and its middle low.
  Emboss(s, mask, down ? -0.2f : 0.45f, down ? 3.0f : 4.0f);
  if (down)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.height.at(x, y) += 0.2f * (1 - mask.at(x, y));
  const int size = button.w < 50 ? 16 : 13;
  const float tw = TextWidth(button.label, size, 2);
  const float shift = down ? 1.0f : 0.0f;
  const float tx = (w - tw) / 2 + shift, base = h / 2.0f + size * 0.36f + shift;
  Field text(w, h);
  RenderText(text, gBoldFont, button.label, size, tx, base, 2);
  Emboss(s, text, down ? 0.05f : -0.12f, 1.2f);
  Paint(s, text, down ? Rgb8(255, 196, 90) : Rgb8(40, 46, 60), down ? 0.6f : 0.1f);
  Picture lit = Finish(s);
  if (down) {  // the lit label glows a little beyond its strokes
    const Field glow = Blur(text, 2, 2);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) lit.at(x, y) = lit.at(x, y) + Rgb8(90, 55, 10) * glow.at(x, y);
  }
  return CutOut(lit, shape, w, h, key);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR BOLD_FONT\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  gBoldFont = argv[2];
  const Slab slab = Slab::MainWindow();
  const Picture intro = Finish(IntroScene(slab));
  WriteBmp24(out + "/m00.bmp", intro);
  Picture nfo = Finish(NfoScene());
  FinishScrollGroove(nfo);
  WriteBmp24(out + "/m01.bmp", nfo);
  // The NFO viewer's window: its shape picture (client 655 x 456, yellow cut
  // away; the scene covers its 650 x 450 plate) and its close button.
  WriteBmp24(out + "/nfoview.bmp", CutOut(nfo, Slab::Plate(650, 450), 655, 456, kYellowKey));
  const ButtonSpec close = {"X", 610, 5, 35, 34};
  WriteBmp24(out + "/nfo_close_up.bmp", Button(close, false, kYellowKey));
  WriteBmp24(out + "/nfo_close_down.bmp", Button(close, true, kYellowKey));
  WriteBmp24(out + "/m02.bmp", Finish(InstallScene(slab)));
  WriteBmp24(out + "/viewport.bmp", CutOut(intro, slab, 436, 406));
  for (int i = 0; i < 4; ++i) {
    WriteBmp24(out + "/button" + std::to_string(i + 1) + "_up.bmp", Button(kButtons[i], false));
    WriteBmp24(out + "/button" + std::to_string(i + 1) + "_down.bmp", Button(kButtons[i], true));
  }
  return 0;
}
