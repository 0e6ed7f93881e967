// TBumpForm: the settings window of the bump-mapped scene and the owner of the
// renderer. Its controls are display-free state objects (the GTK window is laid
// over them elsewhere), so every handler, preset and frame works headless.
//
// The form prepares the picture and its bumpmap, builds the light map, renders
// each frame into FrameDib and applies and saves presets. The installer's
// screens and the games draw into the scene through the text operations here
// and through overlay hooks that Render calls after composing the frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/bitmap64.h"
#include "gfx/effects.h"
#include "gfx/fastdib.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/timer.h"

class TBumpForm;

// What the form asks of the main window. An empty function means there is no
// main window (yet): nothing is drawn or resized.
struct TBumpFormHost {
  // Render one frame at the current light position and show it.
  std::function<void()> UpdateFrame;
  // The main window's client area takes the scene picture's size.
  std::function<void(int32_t Width, int32_t Height)> SetClientSize;
  // The main window's light position (saved with a preset).
  std::function<void(int32_t& X, int32_t& Y)> LightPosition;
  // All four image buttons shown released (HoverButton is 0 during a frame).
  std::function<void()> ReleaseImageButtons;
};

// Drawn by Render after the frame is composed, each when its stage is shown.
// Set by the screens and the games; an empty hook draws nothing.
struct TRenderOverlays {
  std::function<void(TBumpForm&)> DrawHoverState;   // HoverButton is not 0
  std::function<void(TBumpForm&)> DrawIntroText;    // InstallStage 0
  std::function<void(TBumpForm&)> DrawDestination;  // InstallStage 1
  std::function<void(TBumpForm&)> DrawGameChoice;   // InstallStage 2
  std::function<void(TBumpForm&)> GameFrame;        // InstallStage 3
};

// Pictures of the screens and games, loaded when the form is created. Null
// before that and after the form is destroyed.
extern TFastDIB* ScrollPic;
extern TFastDIB* BrickPic;
extern TFastDIB* Brick1Pic;
// Picture slots 1..12 at index 0..11; slots 9..12 hold the NFO arrows, the rest
// stay empty surfaces.
extern std::array<TFastDIB*, 12> ArrowBitmaps;
// The 8 x 16 console font (255 cells for codes 1..255) and the proportional font
// with the first column of each glyph in GlyphStarts[1..]; GlyphStarts[0] is unused.
extern TBitmap64* ConFont;
extern TBitmap64* BigFont;
extern std::vector<uint16_t> GlyphStarts;

class TBumpForm;
// The settings window, once created.
extern TBumpForm* BumpForm;

class TBumpForm : public ui::TForm {
 public:
  TBumpForm();
  ~TBumpForm() override;

  // ---- controls, by tab ----
  ui::TPageControl PageControl1{"PageControl1"};
  ui::TTabSheet ImageSheet{"ImageSheet"}, BumpSheet{"BumpSheet"}, LightSheet{"LightSheet"};

  // "Image"
  ui::TImage ImageThumb{"ImageThumb"};
  ui::TLabel Label1{"Label1"}, Label2{"Label2"}, Label3{"Label3"}, Label24{"Label24"};
  ui::TComboBox FormatBox{"FormatBox"};
  ui::TComboBox BlendBox{"BlendBox"};
  ui::TButton Button1{"Button1"};
  ui::TCheckBox FPSBox{"FPSBox"};
  ui::TComboBox PresetsBox{"PresetsBox"};
  ui::TCheckBox AutoLightbox{"AutoLightbox"};
  ui::TButton Button4{"Button4"};

  // "Bumpmap"
  ui::TImage BumpThumb{"BumpThumb"};
  ui::TLabel Label4{"Label4"}, Label5{"Label5"}, Label6{"Label6"}, Label7{"Label7"};
  ui::TButton Button2{"Button2"};
  ui::TScrollBar bumpLightbar{"bumpLightbar"}, bumpContrastbar{"bumpContrastbar"}, bumpNoisebar{"bumpNoisebar"};

  // "Lightmap"
  ui::TImage LightThumb{"LightThumb"};
  ui::TLabel Label8{"Label8"};
  ui::TButton Button3{"Button3"};
  ui::TScrollBox ScrollBox1{"ScrollBox1"};
  ui::TLabel Label9{"Label9"};
  ui::TScrollBar Lightbar{"Lightbar"};
  ui::TCheckBox Light8Box{"Light8Box"};
  ui::TCheckBox HighlightsBox{"HighlightsBox"};
  ui::TImage RThumb{"RThumb"}, GThumb{"GThumb"}, BThumb{"BThumb"};
  ui::TPageControl HighlightPage{"HighlightPage"};
  ui::TTabSheet RedSheet{"RedSheet"}, GreenSheet{"GreenSheet"}, BlueSheet{"BlueSheet"}, AllSheet{"AllSheet"};
  ui::TScrollBar RSpecbar{"RSpecbar"}, RFocusbar{"RFocusbar"}, RDiffusebar{"RDiffusebar"};
  ui::TScrollBar GSpecbar{"GSpecbar"}, GFocusbar{"GFocusbar"}, GDiffusebar{"GDiffusebar"};
  ui::TScrollBar BSpecbar{"BSpecbar"}, BFocusbar{"BFocusbar"}, BDiffusebar{"BDiffusebar"};
  ui::TScrollBar ASpecbar{"ASpecbar"}, AFocusbar{"AFocusbar"}, ADiffusebar{"ADiffusebar"};
  // The "specular", "focus", "diffuse" captions of each channel tab (R, G, B, All).
  std::array<ui::TLabel, 12> CurveLabels;
  ui::TLabel Label22{"Label22"};
  ui::TScrollBar lightNoisebar{"lightNoisebar"};
  ui::TCheckBox lightNoisebox{"lightNoisebox"};
  ui::TLabel Label23{"Label23"};
  ui::TScrollBar lightRotatebar{"lightRotatebar"};
  ui::TCheckBox lightRotatebox{"lightRotatebox"};

  ui::TTimer FpsTimer{true, 1000};
  ui::TTimer GameTimer{false, 200};

  // The file dialog shared by the three "&Load..." buttons.
  static constexpr const char* OpenDialogTitle = "Load Image";
  static constexpr const char* OpenDialogFilter = "Bitmaps & Jpegs (*.bmp;*.jpg)|*.bmp;*.jpg";
  std::string OpenDialogInitialDir;

  // ---- renderer state ----
  TFastDIB ImageSrc, ImageDib, LightSrc, LightDib, LightOut, LightRot, BumpSrc, BumpDib, FrameDib, CleanImage,
      SpareDib;
  // Highlight curves for red, green and blue.
  std::array<TLookupTable, 3> HighlightLut{};
  int32_t Fps = 0;

  TBumpFormHost Host;
  TRenderOverlays Overlays;
  // Folder of the executable, with a trailing separator: saved presets and the
  // NFO text live there. Defaults to the running program's folder.
  std::string ExeDir;

  // True once the renderer surfaces exist (creation went past the decoder check).
  bool RendererReady() const { return renderer_ready_; }
  // When false, Render composes frames the plain way (BumpMap, then the blend);
  // both give the same frame.
  bool UseFusedRender = true;

  // ---- window events ----
  void FormCreate(ui::TObject* Sender);
  void FormDestroy(ui::TObject* Sender);
  void FormatBoxChange(ui::TObject* Sender);

  // ---- picture and bumpmap ----
  void LoadImage(const std::string& FileName, TFastDIB& Target24, TFastDIB& TargetRender);
  void LoadBumpmap(const std::string& FileName);
  void EmbossBumpmap();
  void SetThumbnail(ui::TImage& Control, const TFastDIB& Source);
  void Button1Click(ui::TObject* Sender);
  void Button2Click(ui::TObject* Sender);
  void bumpLightbarChange(ui::TObject* Sender);

  // ---- light map ----
  void MakeLightMap(int32_t Size);
  void UpdateLightmap();
  static void MakeHighlightLut(TLookupTable& Table, int32_t Specular, int32_t Diffuse, double Focus);
  void LutThumb(const TLookupTable& Table, ui::TImage& Control, TPixelColor Color);
  void LutThumb8(const TLookupTable& Table);
  void LightbarChange(ui::TObject* Sender);
  void Light8BoxClick(ui::TObject* Sender);
  void HighlightsBoxClick(ui::TObject* Sender);
  void RSpecbarChange(ui::TObject* Sender);
  void GSpecbarChange(ui::TObject* Sender);
  void BSpecbarChange(ui::TObject* Sender);
  void ASpecbarChange(ui::TObject* Sender);
  void AFocusbarChange(ui::TObject* Sender);
  void ADiffusebarChange(ui::TObject* Sender);
  void lightNoisebarChange(ui::TObject* Sender);
  void lightNoiseboxClick(ui::TObject* Sender);
  void lightRotatebarChange(ui::TObject* Sender);
  void lightRotateboxClick(ui::TObject* Sender);
  void Button3Click(ui::TObject* Sender);

  // ---- frame ----
  // Light position in main-window coordinates (X from the left, Y from the top).
  void Render(int32_t X, int32_t Y);
  void FpsTimerTimer(ui::TObject* Sender);
  void BlendBoxChange(ui::TObject* Sender);

  // ---- presets ----
  void ApplyPreset();
  void PresetsBoxChange(ui::TObject* Sender);
  void Button4Click(ui::TObject* Sender);
  // The section names of a presets file, in file order, into PresetsBox.
  void FillPresetsBox(const std::string& FileName);

  // ---- bitmap-font text (display coordinates of the target) ----
  void DrawGlyph(TFastDIB& Target, int32_t X, int32_t Y, uint8_t Code);
  // The definition pixel by pixel: one font read and one SetPixel per cell pixel.
  void DrawGlyphReference(TFastDIB& Target, int32_t X, int32_t Y, uint8_t Code);
  void Print2(int32_t X, int32_t Y, const std::string& Text);
  void PrintFrame(int32_t X, int32_t Y, const std::string& Text);
  void PrintBox(int32_t X, int32_t Y, const std::string& Text, COLORREF Color);
  void PrintCentered(int32_t Y, const std::string& Text);
  void PrintCenteredIn(int32_t X1, int32_t X2, int32_t Y, const std::string& Text);
  void PrintBoxCentered(int32_t X1, int32_t X2, int32_t Y, const std::string& Text, COLORREF Color);
  void RestoreImage();

 private:
  void BuildControls();
  void WireHandlers();
  void LayoutControls();
  // Reads a picture file (bitmap or JPEG, by extension) into T, or draws the
  // "file not found" placeholder when the file does not exist.
  void LoadPictureFile(const std::string& FileName, TFastDIB& T);
  // Sizes Target like Source in the render format chosen in FormatBox.
  void SizeInRenderFormat(TFastDIB& Target, int32_t Width, int32_t Height);
  void ChannelCurveChanged(int Channel);
  void CopyAllBar(ui::TScrollBar& All, ui::TScrollBar& R, ui::TScrollBar& G, ui::TScrollBar& B);
  void RebuildCurves();
  void RequestFrame();
  void LoadScenePictures();
  void FreeScenePictures();

  bool renderer_ready_ = false;
};

// The font pictures, loaded as the form's creation does (from AppDir); exposed
// for the screens' tests. FreeFonts releases them.
void LoadFonts();
void FreeFonts();

// A file name of the data folder: a full path is used as it is; a bare name is
// looked up in AppDir, without regard to case when the exact name is missing.
std::string ResolveDataFile(const std::string& FileName);
