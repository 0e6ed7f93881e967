// The settings window: its controls, their layout, creation and destruction.
#include "bump/bump_form.h"

#include <cstdlib>

#include "bump/data_files.h"
#include "gfx/jpeg/jpeg_loader.h"
#include "platform/file_names.h"
#include "platform/paths.h"
#include "state/front_end_state.h"
#include "state/nfo_state.h"
#include "state/release_state.h"
#include "state/render_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/stringlist.h"

// The one settings form; the constructor sets it last, and the destructor clears it only while it
// still names that form.
TBumpForm* BumpForm = nullptr;

namespace {

// Gives the executable's folder with one separator appended, so file names can be joined straight
// on. It is empty, with no separator, when the executable path is unknown.
std::string RunningProgramFolder() {
  const std::string exe = platform::ExecutablePath();
  if (exe.empty()) return {};
  // Goes through the platform path type to drop the file name, e.g. ".../bin/vesk" becomes
  // ".../bin" plus the separator.
  return platform::Utf8FromPath(platform::PathFromUtf8(exe).parent_path()) + platform::kSeparator;
}

// Gives the executable's full path, not its folder; FormCreate makes it the open dialog's starting
// point.
std::string RunningProgramPath() { return platform::ExecutablePath(); }

// The "root of the executable's drive" of the original is the user's home folder here.
std::string HomeFolder() {
  std::string folder = platform::UserFolder();
  // Adds a separator unless the folder already ends in '/' or the platform separator, so
  // DestFolder always ends in exactly one.
  if (folder.back() != '/' && folder.back() != platform::kSeparator) folder += platform::kSeparator;
  return folder;
}

// Sets position and range in one call, then the page step, e.g. Lightbar gets 500 within
// kLightSizeRange and a large change of 100.
void SetBar(ui::TScrollBar& bar, TSettingRange range, int position, int large) {
  bar.SetParams(position, range.Min, range.Max);
  bar.SetLargeChange(large);
}

}  // namespace

// ExeDir is filled in the initializer list, so it is set before any control is built. The body
// sets captions and parents, then bounds, then handlers, then the renderer hookup; OnCreate and
// OnDestroy only run later.
TBumpForm::TBumpForm() : ui::TForm("BumpForm"), ExeDir(RunningProgramFolder()) {
  BuildControls();
  LayoutControls();
  WireHandlers();
  WireRenderer();
  OnCreate = [this](ui::TObject* sender) { FormCreate(sender); };
  OnDestroy = [this](ui::TObject* sender) { FormDestroy(sender); };
  BumpForm = this;
}

// Overlays are unloaded here as well as in FormDestroy, so they are released even if that handler
// never ran.
TBumpForm::~TBumpForm() {
  Renderer.UnloadOverlays();
  // The global is cleared only if it still points here, so another form that took over the global
  // keeps it.
  if (BumpForm == this) BumpForm = nullptr;
}

void TBumpForm::BuildControls() {
  SetCaption("bumpmapping by tobrik -- veskified by [zq]");
  // Matches the PageControl1 bounds that LayoutControls gives it.
  SetClientSize(362, 191);

  ImageSheet.SetCaption("Image");
  BumpSheet.SetCaption("Bumpmap");
  LightSheet.SetCaption("Lightmap");

  Label1.SetCaption("image");
  Label2.SetCaption("format");
  Label3.SetCaption("blend mode");
  Label24.SetCaption("presets");
  FormatBox.SetItems({"16bit (555)", "16bit (565)", "24bit", "32bit"});
  BlendBox.SetItems({"Multiply", "Average", "Add", "Difference", "Subtract", "Inverse", "None"});
  Button1.SetCaption("&Load...");
  // The image and bumpmap load buttons are hidden; only Button3 on the lightmap sheet stays
  // visible.
  Button1.SetVisible(false);
  FPSBox.SetCaption("&Show FPS");
  AutoLightbox.SetCaption("&Auto Pilot");
  Button4.SetCaption("<<");

  Label4.SetCaption("bumpmap");
  Label5.SetCaption("lightness");
  Label6.SetCaption("contrast");
  Label7.SetCaption("noise");
  Button2.SetCaption("&Load...");
  Button2.SetVisible(false);
  SetBar(bumpLightbar, kBumpLightnessRange, 0, 25);
  SetBar(bumpContrastbar, kBumpContrastRange, 0, 25);
  SetBar(bumpNoisebar, kBumpNoiseRange, 0, 25);

  Label8.SetCaption("lightmap");
  Button3.SetCaption("&Load...");
  ScrollBox1.SetVertRange(320);
  Label9.SetCaption("generate a lightmap: [500]");
  SetBar(Lightbar, kLightSizeRange, 500, 100);
  Light8Box.SetCaption("8 Bit &Lightmap");
  HighlightsBox.SetCaption("&Highlights");
  HighlightsBox.SetChecked(true);
  RedSheet.SetCaption("R");
  GreenSheet.SetCaption("G");
  BlueSheet.SetCaption("B");
  AllSheet.SetCaption("All");
  // All four channel sheets start alike: specular 200, focus 1500 and diffuse 100, each with a
  // page step of 20.
  for (ui::TScrollBar* bar : {&RSpecbar, &GSpecbar, &BSpecbar, &ASpecbar}) SetBar(*bar, kSpecularRange, 200, 20);
  for (ui::TScrollBar* bar : {&RFocusbar, &GFocusbar, &BFocusbar, &AFocusbar}) SetBar(*bar, kFocusRange, 1500, 20);
  for (ui::TScrollBar* bar : {&RDiffusebar, &GDiffusebar, &BDiffusebar, &ADiffusebar})
    SetBar(*bar, kDiffuseRange, 100, 20);
  static const char* const kCurveCaptions[3] = {"specular", "focus", "diffuse"};
  // There are three labels per channel sheet, and i % 3 repeats the caption order, so labels 0, 3,
  // 6 and 9 read "specular".
  for (size_t i = 0; i < CurveLabels.size(); ++i) CurveLabels[i].SetCaption(kCurveCaptions[i % 3]);
  Label22.SetCaption("noise");
  SetBar(lightNoisebar, kLightNoiseRange, 0, 20);
  lightNoisebox.SetCaption("&Mono");
  Label23.SetCaption("rotate");
  SetBar(lightRotatebar, kRotateRange, 0, 150);
  lightRotatebox.SetCaption("&Animate");

  // Parents, for the window laid over these controls.
  PageControl1.SetParent(this);
  for (ui::TTabSheet* sheet : {&ImageSheet, &BumpSheet, &LightSheet}) sheet->SetParent(&PageControl1);
  for (ui::TControl* c :
       std::initializer_list<ui::TControl*>{&ImageThumb, &Label1, &Label2, &Label3, &Label24, &FormatBox, &BlendBox,
                                            &Button1, &FPSBox, &PresetsBox, &AutoLightbox, &Button4})
    c->SetParent(&ImageSheet);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&BumpThumb, &Label4, &Label5, &Label6, &Label7, &Button2,
                                                              &bumpLightbar, &bumpContrastbar, &bumpNoisebar})
    c->SetParent(&BumpSheet);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&LightThumb, &Label8, &Button3, &ScrollBox1})
    c->SetParent(&LightSheet);
  // These lightmap controls live in ScrollBox1, whose vertical range of 320 covers the lowest row
  // (rotate, at y 290 with height 17).
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{
           &Label9, &Lightbar, &Light8Box, &HighlightsBox, &RThumb, &GThumb, &BThumb, &HighlightPage, &Label22,
           &lightNoisebar, &lightNoisebox, &Label23, &lightRotatebar, &lightRotatebox})
    c->SetParent(&ScrollBox1);
  ui::TTabSheet* sheets[4] = {&RedSheet, &GreenSheet, &BlueSheet, &AllSheet};
  ui::TScrollBar* bars[4][3] = {{&RSpecbar, &RFocusbar, &RDiffusebar},
                                {&GSpecbar, &GFocusbar, &GDiffusebar},
                                {&BSpecbar, &BFocusbar, &BDiffusebar},
                                {&ASpecbar, &AFocusbar, &ADiffusebar}};
  for (int s = 0; s < 4; ++s) {
    sheets[s]->SetParent(&HighlightPage);
    for (int b = 0; b < 3; ++b) {
      // Index s * 3 + b pairs each label with its bar, e.g. sheet 2 (blue), bar 1 (focus) uses
      // label 7.
      CurveLabels[size_t(s * 3 + b)].SetParent(sheets[s]);
      bars[s][b]->SetParent(sheets[s]);
    }
  }
}

void TBumpForm::LayoutControls() {
  // Places the form at -640, -480, off the visible screen, where it waits until it is brought in;
  // FormCreate repeats this position.
  SetBounds(-640, -480, 362, 191);
  PageControl1.SetBounds(0, 0, 362, 191);
  for (ui::TTabSheet* sheet : {&ImageSheet, &BumpSheet, &LightSheet}) sheet->SetBounds(4, 24, 354, 163);

  ImageThumb.SetBounds(8, 24, 105, 105);
  Label1.SetBounds(8, 6, 60, 16);
  Label2.SetBounds(124, 6, 60, 16);
  FormatBox.SetBounds(124, 22, 110, 21);
  Label3.SetBounds(124, 48, 80, 16);
  BlendBox.SetBounds(124, 64, 110, 21);
  Label24.SetBounds(244, 6, 60, 16);
  PresetsBox.SetBounds(244, 22, 100, 21);
  Button4.SetBounds(244, 48, 30, 22);
  FPSBox.SetBounds(124, 94, 100, 17);
  AutoLightbox.SetBounds(124, 114, 100, 17);
  Button1.SetBounds(8, 134, 105, 22);

  BumpThumb.SetBounds(8, 24, 105, 105);
  Label4.SetBounds(8, 6, 60, 16);
  Button2.SetBounds(8, 134, 105, 22);
  Label5.SetBounds(124, 14, 80, 16);
  bumpLightbar.SetBounds(124, 30, 220, 16);
  Label6.SetBounds(124, 54, 80, 16);
  bumpContrastbar.SetBounds(124, 70, 220, 16);
  Label7.SetBounds(124, 94, 80, 16);
  bumpNoisebar.SetBounds(124, 110, 220, 16);

  LightThumb.SetBounds(8, 24, 105, 105);
  Label8.SetBounds(8, 6, 60, 16);
  Button3.SetBounds(8, 134, 105, 22);
  ScrollBox1.SetBounds(120, 0, 232, 160);
  Label9.SetBounds(4, 4, 200, 16);
  Lightbar.SetBounds(4, 20, 200, 16);
  Light8Box.SetBounds(4, 42, 110, 17);
  HighlightsBox.SetBounds(118, 42, 90, 17);
  RThumb.SetBounds(4, 64, 32, 32);
  GThumb.SetBounds(40, 64, 32, 32);
  BThumb.SetBounds(76, 64, 32, 32);
  HighlightPage.SetBounds(4, 100, 204, 130);
  for (ui::TTabSheet* sheet : {&RedSheet, &GreenSheet, &BlueSheet, &AllSheet}) sheet->SetBounds(4, 24, 196, 102);
  ui::TScrollBar* bars[12] = {&RSpecbar, &RFocusbar, &RDiffusebar, &GSpecbar, &GFocusbar, &GDiffusebar,
                              &BSpecbar, &BFocusbar, &BDiffusebar, &ASpecbar, &AFocusbar, &ADiffusebar};
  for (int i = 0; i < 12; ++i) {
    // Rows repeat every 32 pixels on each channel sheet, e.g. the focus rows (i = 1, 4, 7, 10) get
    // a label at y 34 and a bar at y 48.
    CurveLabels[size_t(i)].SetBounds(4, 2 + (i % 3) * 32, 80, 14);
    bars[i]->SetBounds(4, 16 + (i % 3) * 32, 186, 16);
  }
  // The noise and rotate rows start below HighlightPage, which ends at y 230, in the scrolled part
  // of ScrollBox1.
  Label22.SetBounds(4, 236, 60, 16);
  lightNoisebar.SetBounds(4, 252, 150, 16);
  lightNoisebox.SetBounds(158, 252, 50, 17);
  Label23.SetBounds(4, 274, 60, 16);
  lightRotatebar.SetBounds(4, 290, 150, 16);
  lightRotatebox.SetBounds(158, 290, 60, 17);
}

void TBumpForm::WireHandlers() {
  // Every handler first takes the controls' values over into the renderer; a
  // control moved by ShowSettings fires nothing.
  auto bind = [this](void (TBumpForm::*handler)(ui::TObject*)) {
    return [this, handler](ui::TObject* sender) {
      // Events are dropped while showing_settings_ is set, so controls moved from code do not
      // re-enter the handlers.
      if (showing_settings_) return;
      // Reading the settings first means each handler sees the controls' current values.
      ReadSettings();
      (this->*handler)(sender);
    };
  };
  FormatBox.OnChange = bind(&TBumpForm::FormatBoxChange);
  BlendBox.OnChange = bind(&TBumpForm::BlendBoxChange);
  Button1.OnClick = bind(&TBumpForm::Button1Click);
  Button2.OnClick = bind(&TBumpForm::Button2Click);
  Button3.OnClick = bind(&TBumpForm::Button3Click);
  Button4.OnClick = bind(&TBumpForm::Button4Click);
  PresetsBox.OnChange = bind(&TBumpForm::PresetsBoxChange);
  // The three bump bars share one handler. Each colour channel's three bars share one handler,
  // while the All sheet's bars each have their own.
  for (ui::TScrollBar* bar : {&bumpLightbar, &bumpContrastbar, &bumpNoisebar})
    bar->OnChange = bind(&TBumpForm::bumpLightbarChange);
  Lightbar.OnChange = bind(&TBumpForm::LightbarChange);
  Light8Box.OnClick = bind(&TBumpForm::Light8BoxClick);
  HighlightsBox.OnClick = bind(&TBumpForm::HighlightsBoxClick);
  for (ui::TScrollBar* bar : {&RSpecbar, &RFocusbar, &RDiffusebar}) bar->OnChange = bind(&TBumpForm::RSpecbarChange);
  for (ui::TScrollBar* bar : {&GSpecbar, &GFocusbar, &GDiffusebar}) bar->OnChange = bind(&TBumpForm::GSpecbarChange);
  for (ui::TScrollBar* bar : {&BSpecbar, &BFocusbar, &BDiffusebar}) bar->OnChange = bind(&TBumpForm::BSpecbarChange);
  ASpecbar.OnChange = bind(&TBumpForm::ASpecbarChange);
  AFocusbar.OnChange = bind(&TBumpForm::AFocusbarChange);
  ADiffusebar.OnChange = bind(&TBumpForm::ADiffusebarChange);
  lightNoisebar.OnChange = bind(&TBumpForm::LightMapBarChange);
  // The noise bar, the mono box and the rotate bar all lead to LightMapBarChange; only the animate
  // box has its own handler.
  lightNoisebox.OnClick = bind(&TBumpForm::LightMapBarChange);
  lightRotatebar.OnChange = bind(&TBumpForm::LightMapBarChange);
  lightRotatebox.OnClick = bind(&TBumpForm::lightRotateboxClick);
  // Read by the renderer and the main window on the next frame.
  FPSBox.OnClick = [this](ui::TObject*) { ReadSettings(); };
  AutoLightbox.OnClick = [this](ui::TObject*) { ReadSettings(); };
  // The FPS timer goes through the same guard, so its ticks are skipped while the settings are
  // being shown.
  FpsTimer.SetOnTimer(bind(&TBumpForm::FpsTimerTimer));
}

void TBumpForm::LoadNfoText() {
  // Cleared first, so a missing or unreadable file leaves NfoText empty rather than stale.
  NfoText.clear();
  const std::string nfo = FindInFolder(ExeDir, "vesk.nfo");
  if (platform::IsFile(nfo)) {
    ui::TStringList lines;
    if (lines.LoadFromFile(nfo)) NfoText = lines.Lines();
  }
}

void TBumpForm::FormCreate(ui::TObject*) {
  SetLeft(-640);
  SetTop(-480);
  // The destination starts as the home folder, with its trailing separator, and the new folder
  // name starts as DefFolder.
  DestFolder = HomeFolder();
  NewFolderName = DefFolder;
  HoverButton = kNoHover;
  Renderer.LoadOverlays();
  PresetIndex = 11;
  LoadNfoText();

  // Without the JPEG library the form shows an error and asks the application to end. It returns
  // before the renderer is marked ready, so no preset is applied and no frame is drawn.
  if (!JpegLibraryLoaded) {
    ui::MessageBox(JpegMissingMessage(), JpegMissingCaption, ui::MsgKind::Error, ui::MsgButtons::OK);
    ui::Application.Terminate();
    return;
  }

  OpenDialogInitialDir = RunningProgramPath();
  FormatBox.SetItemIndex(1);
  BlendBox.SetItemIndex(0);
  Renderer.SetReady(true);
  FillPresetsBox(ResolveDataFile("presets.ini"));
  // Selects the first preset, or none (-1) when presets.ini gives no entries.
  PresetsBox.SetItemIndex(PresetsBox.Count() > 0 ? 0 : -1);
  // Set again after the presets box is filled and selected, so ApplyPreset starts from index 11.
  PresetIndex = 11;
  ApplyPreset();
  // Draws the first frame with the light at the image's centre, e.g. 256, 256 for a 512 x 512
  // image.
  Render(Renderer.ImageDib.Width / 2, Renderer.ImageDib.AbsHeight / 2);
}

void TBumpForm::FormDestroy(ui::TObject*) {
  // This undoes FormCreate: the overlays are released, the NFO lines dropped and the renderer
  // marked not ready.
  Renderer.UnloadOverlays();
  NfoText.clear();
  Renderer.SetReady(false);
}
