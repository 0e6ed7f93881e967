// TBumpRenderer: the bump-mapped scene without any window. It owns the picture,
// the bumpmap and the light map with their sources, the highlight curves, the
// frame, and the settings they are made with; it applies and saves presets and
// renders each frame into FrameDib.
//
// It knows no controls: the settings window (bump/bump_form.h) maps its
// controls onto Settings and calls the operations here; what the renderer
// changes by itself (a preset, a light map that stops spinning) it reports
// through Events.SettingsChanged. Whatever is drawn over the scene (the install
// screens, the NFO viewer, the games) hangs on Overlays.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "gfx/effects.h"
#include "gfx/fastdib.h"

class TBumpRenderer;

// The limits of an integer setting, inclusive; values from presets are clamped
// into them.
struct TSettingRange {
  int32_t Min, Max;
  int32_t Clamp(int32_t V) const { return V < Min ? Min : V > Max ? Max : V; }
};

inline constexpr TSettingRange kBumpLightnessRange{-255, 255};
inline constexpr TSettingRange kBumpContrastRange{-128, 128};
inline constexpr TSettingRange kBumpNoiseRange{0, 100};
inline constexpr TSettingRange kLightSizeRange{32, 1000};
inline constexpr TSettingRange kSpecularRange{1, 255};
inline constexpr TSettingRange kFocusRange{100, 2550};
inline constexpr TSettingRange kDiffuseRange{1, 255};
inline constexpr TSettingRange kLightNoiseRange{0, 255};
inline constexpr TSettingRange kRotateRange{0, 3600};

// One highlight curve: specular strength, focus (hundredths of the exponent's
// square root) and diffuse strength.
struct TCurveSetting {
  int32_t Specular = 200;
  int32_t Focus = 1500;
  int32_t Diffuse = 100;
};

// Everything the scene is made with that the settings window lets the user change.
struct TRenderSettings {
  // 0 16 bits (5-5-5), 1 16 bits (5-6-5), 2 24 bits, 3 32 bits; anything else
  // is 5-6-5.
  int32_t Format = -1;
  // A TBlendMode; anything else leaves the lit frame as it is.
  int32_t Blend = -1;
  bool ShowFps = false;
  bool AutoPilot = false;
  int32_t BumpLightness = 0, BumpContrast = 0, BumpNoise = 0;
  int32_t LightSize = 500;
  bool GreyLight = false;  // 8-bit light map
  bool Highlights = true;
  std::array<TCurveSetting, 3> Curves{};  // red, green, blue
  int32_t LightNoise = 0;
  bool MonoNoise = false;
  int32_t Rotate = 0;  // tenths of a degree
  bool Animate = false;
};

// What the renderer asks of the window that shows its frames. An empty function
// means there is no such window (yet): nothing is drawn or resized.
struct TRendererHost {
  // Render one frame at the current light position and show it.
  std::function<void()> UpdateFrame;
  // The main window's client area takes the scene picture's size.
  std::function<void(int32_t Width, int32_t Height)> SetClientSize;
  // The main window's light position (saved with a preset).
  std::function<void(int32_t& X, int32_t& Y)> LightPosition;
  // All four image buttons shown released (HoverButton is 0 during a frame).
  std::function<void()> ReleaseImageButtons;
};
// The name the main window has always used for it.
using TBumpFormHost = TRendererHost;

// Drawn by Render after the frame is composed, each when its stage is shown;
// Load and Unload bring the overlays' own pictures and fonts in and out with the
// renderer's start and end. Set by the screens, the NFO viewer and the games; an
// empty hook does nothing.
struct TRenderOverlays {
  std::function<void()> Load;
  std::function<void()> Unload;
  std::function<void(TBumpRenderer&)> DrawHoverState;   // HoverButton is not 0
  std::function<void(TBumpRenderer&)> DrawNfo;          // NfoOpen: instead of the stage's
  std::function<void(TBumpRenderer&)> DrawIntroText;    // InstallStage 0
  std::function<void(TBumpRenderer&)> DrawDestination;  // InstallStage 1
  std::function<void(TBumpRenderer&)> DrawGameChoice;   // InstallStage 2
  std::function<void(TBumpRenderer&)> GameFrame;        // InstallStage 3
};

// What the renderer tells the settings window, so its previews and controls
// follow. Empty functions are skipped.
struct TRendererEvents {
  std::function<void()> PictureChanged;                     // ImageSrc is new
  std::function<void(const TFastDIB& Height)> BumpChanged;  // the prepared height field
  std::function<void()> LightChanged;                       // LightOut is new
  std::function<void(int Channel)> CurveChanged;            // HighlightLut[Channel] is new
  std::function<void()> SettingsChanged;                    // Settings changed by the renderer
};

class TBumpRenderer {
 public:
  TRenderSettings Settings;

  TFastDIB ImageSrc, ImageDib, LightSrc, LightDib, LightOut, LightRot, BumpSrc, BumpDib, FrameDib, CleanImage, SpareDib;
  // Highlight curves for red, green and blue.
  std::array<TLookupTable, 3> HighlightLut{};
  int32_t Fps = 0;
  // When false, Render composes frames the plain way (BumpMap, then the blend);
  // both give the same frame.
  bool UseFusedRender = true;

  TRendererHost Host;
  TRenderOverlays Overlays;
  TRendererEvents Events;

  // True once the surfaces are ready to render (the JPEG decoder is there).
  bool Ready() const { return ready_; }
  void SetReady(bool Ready) { ready_ = Ready; }

  // ---- picture and bumpmap ----
  // Reads a picture file into Target24 (24 bits) and TargetRender (the render
  // format), or the "file not found" placeholder when it does not exist.
  void LoadImage(const std::string& FileName, TFastDIB& Target24, TFastDIB& TargetRender);
  void LoadBumpmap(const std::string& FileName);
  // The bumpmap's height field through lightness, contrast and noise, tiled over
  // the picture and turned into per-pixel slopes in BumpDib.
  void EmbossBumpmap();
  // A picture, bumpmap or light map file chosen by the user.
  void UsePicture(const std::string& FileName);
  void UseBumpPicture(const std::string& FileName);
  void UseLightPicture(const std::string& FileName);
  // Settings.Format changed: the picture and the light map move to it.
  void FormatChanged();

  // ---- light map ----
  // A generated spot of Size pixels; stops any rotation.
  void MakeLightMap(int32_t Size);
  // LightOut from the light map: rotation, highlight curves, noise.
  void UpdateLightmap();
  static void MakeHighlightLut(TLookupTable& Table, int32_t Specular, int32_t Diffuse, double Focus);
  // The curve of one channel from its setting; the light map follows unless
  // the channels are being set together (SyncingBars).
  void ChannelCurveChanged(int Channel);
  void RebuildCurves();
  // Settings.GreyLight changed: the light map is rebuilt in the new layout.
  void GreyLightChanged();
  // Settings.Animate changed: the spin starts again from 0 degrees.
  void AnimateChanged();

  // ---- frame ----
  // Light position in main-window coordinates (X from the left, Y from the top).
  void Render(int32_t X, int32_t Y);
  // A frame nobody will see (the warm-up before the window first shows): the light
  // spins, the frame is counted and the overlays draw as for Render, but no
  // picture is composed. A seen frame after any number of these is the same as
  // after as many Render calls.
  void RenderUnseen(int32_t X, int32_t Y);
  // Once a second: the frames counted become the rate.
  void CountFps();
  // Asks the host for a frame.
  void RequestFrame();

  // ---- presets ----
  // Preset PresetIndex of the shipped presets file (preset 1 when it has no
  // such section) over the picture of the current screen.
  void ApplyPreset();
  // Writes the settings as section Name of FileName; throws ui::IniFileError.
  void SavePreset(const std::string& FileName, const std::string& Name, int32_t LightX, int32_t LightY) const;

  // ---- overlays ----
  void LoadOverlays();
  void UnloadOverlays();

 private:
  // Reads a picture file (bitmap or JPEG, by extension) into T, or draws the
  // "file not found" placeholder when the file does not exist.
  void LoadPictureFile(const std::string& FileName, TFastDIB& T);
  // Sizes Target in the render format of the settings.
  void SizeInRenderFormat(TFastDIB& Target, int32_t Width, int32_t Height);
  void StopRotation();
  void SettingsChanged();
  void DrawStageOverlay();
  void RenderFrame(int32_t X, int32_t Y, bool Seen);

  bool ready_ = false;
};
