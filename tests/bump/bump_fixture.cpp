/*
 * Sets up the environment the renderer tests run in. DataFolder writes every embedded data file
 * into a new temporary folder and removes that folder on destruction. CreatedForm owns one such
 * folder, resets global program, dialog, application and decoder state, and builds a TBumpForm
 * whose AppDir and ExeDir are that folder. Two helpers turn a surface into a 24-bit BMP file or a
 * 64-bit checksum, so renders can be looked at or compared.
 */
#include "bump_fixture.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "data/embedded_files.h"
#include "gfx/jpeg/jpeg_loader.h"
#include "platform/process.h"
#include "state/program_state.h"
#include "state/release_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;

DataFolder::DataFolder() {
  // The process id and this counter keep folder names apart, so a test that makes a second
  // DataFolder beside its fixture's one gets a folder of its own.
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("vesk_bump_" + std::to_string(platform::ProcessId()) + "_" + std::to_string(counter++));
  fs::create_directories(dir);
  for (const EmbeddedFile& file : EmbeddedFiles()) {
    std::ofstream out(dir / std::string(file.name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
  }
  path_ = dir.string() + "/";
}

DataFolder::~DataFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

CreatedForm::CreatedForm(bool create) {
  ResetProgramState();
  AppDir = data.Path();
  ui::SetDialogBackend(nullptr);
  ui::DefaultScriptedDialogs().Clear();
  ui::Application.Reset();
  // The decoder is marked present before loading, since a test may have left it marked missing.
  SetJpegDecoderMissing(false);
  LoadJpegLibrary();
  form = std::make_unique<TBumpForm>();
  form->ExeDir = data.Path();
  if (create) form->DoCreate();
}

CreatedForm::~CreatedForm() {
  if (form) form->DoDestroy();
  form.reset();
  UnloadJpegLibrary();
}

void WriteSurfaceBmp(const TFastDIB& surface, const std::string& path) {
  const int32_t w = surface.Width, h = surface.AbsHeight;
  std::vector<uint32_t> rgb(size_t(w) * size_t(h));
  if (w > 0 && h > 0) surface.ExportRgb32(rgb.data(), w * 4);
  // Each BMP row is padded to a multiple of four bytes: a width of 422 gives 1266 bytes, rounded
  // up to 1268.
  const int32_t stride = (w * 3 + 3) & ~3;
  const uint32_t size = uint32_t(54 + stride * h);
  std::vector<uint8_t> out(size, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  out[26] = 1;
  out[28] = 24;
  put32(34, uint32_t(stride * h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // BMP rows run bottom-up, so file row y takes exported row h-1-y.
      const uint32_t p = rgb[size_t(h - 1 - y) * size_t(w) + size_t(x)];
      uint8_t* px = &out[54 + size_t(y) * size_t(stride) + size_t(x) * 3];
      px[0] = uint8_t(p);
      px[1] = uint8_t(p >> 8);
      px[2] = uint8_t(p >> 16);
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

uint64_t PixelChecksum(const TFastDIB& surface) {
  uint64_t h = 1469598103934665603ull;
  const int32_t bytes = surface.BytesPerRow - surface.Gap;
  for (int32_t y = 0; y < surface.AbsHeight; ++y)
    for (int32_t x = 0; x < bytes; ++x) {
      h ^= surface.Rows[size_t(y)][x];
      h *= 1099511628211ull;
    }
  return h;
}
