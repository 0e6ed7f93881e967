// TBumpForm: the settings window of the bump-mapped scene. Its controls are
// display-free state objects (the GTK window is laid over them elsewhere), so
// every handler works headless.
//
// The window holds the renderer (bump/bump_renderer.h) and does three things:
// it shows its controls, maps each control onto a renderer setting, and calls
// the renderer's operation for each change. Whatever draws into the scene (the
// install screens, the NFO viewer, the games) hangs on Renderer.Overlays, never
// on this window.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bump/bump_renderer.h"
#include "gfx/effects.h"
#include "gfx/fastdib.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/timer.h"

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

  // ---- the renderer and what callers reach through the window ----
  TBumpRenderer Renderer;
  TRendererHost& Host = Renderer.Host;
  TRenderOverlays& Overlays = Renderer.Overlays;
  // Folder of the executable, with a trailing separator: saved presets and the
  // NFO text live there. Defaults to the running program's folder.
  std::string ExeDir;

  bool RendererReady() const { return Renderer.Ready(); }
  // The renderer's operations, with the controls' values taken over first (a
  // caller may have set a list's index from code, which fires no handler).
  void Render(int32_t X, int32_t Y);
  void RenderUnseen(int32_t X, int32_t Y);
  void ApplyPreset();
  void EmbossBumpmap();
  void LoadImage(const std::string& FileName, TFastDIB& Target24, TFastDIB& TargetRender);
  static void MakeHighlightLut(TLookupTable& Table, int32_t Specular, int32_t Diffuse, double Focus) {
    TBumpRenderer::MakeHighlightLut(Table, Specular, Diffuse, Focus);
  }

  // ---- window events ----
  void FormCreate(ui::TObject* Sender);
  void FormDestroy(ui::TObject* Sender);
  void FormatBoxChange(ui::TObject* Sender);

  // ---- control handlers ----
  void Button1Click(ui::TObject* Sender);
  void Button2Click(ui::TObject* Sender);
  void Button3Click(ui::TObject* Sender);
  void Button4Click(ui::TObject* Sender);
  void bumpLightbarChange(ui::TObject* Sender);
  void LightbarChange(ui::TObject* Sender);
  void Light8BoxClick(ui::TObject* Sender);
  void HighlightsBoxClick(ui::TObject* Sender);
  void RSpecbarChange(ui::TObject* Sender);
  void GSpecbarChange(ui::TObject* Sender);
  void BSpecbarChange(ui::TObject* Sender);
  void ASpecbarChange(ui::TObject* Sender);
  void AFocusbarChange(ui::TObject* Sender);
  void ADiffusebarChange(ui::TObject* Sender);
  void LightMapBarChange(ui::TObject* Sender);
  void lightRotateboxClick(ui::TObject* Sender);
  void FpsTimerTimer(ui::TObject* Sender);
  void BlendBoxChange(ui::TObject* Sender);
  void PresetsBoxChange(ui::TObject* Sender);
  // The section names of a presets file, in file order, into PresetsBox.
  void FillPresetsBox(const std::string& FileName);

  // ---- previews ----
  void SetThumbnail(ui::TImage& Control, const TFastDIB& Source);
  void LutThumb(const TLookupTable& Table, ui::TImage& Control, TPixelColor Color);
  void LutThumb8(const TLookupTable& Table);

 private:
  void BuildControls();
  void WireHandlers();
  void WireRenderer();
  void LayoutControls();
  // Every control's value into Renderer.Settings.
  void ReadSettings();
  // Renderer.Settings into the controls, without firing their handlers.
  void ShowSettings();
  // The channel tabs, thumbnails and curve bars as the grey-light and
  // highlight settings want them.
  void ShowChannelControls();
  void ShowCurve(int Channel);
  void CopyAllBar(ui::TScrollBar& All, ui::TScrollBar& R, ui::TScrollBar& G, ui::TScrollBar& B);
  void LoadNfoText();

  // True while ShowSettings moves the controls: their handlers stay silent.
  bool showing_settings_ = false;
};
