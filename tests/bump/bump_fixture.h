// Shared set-up of the renderer tests: the program's data files unpacked into a
// private folder that serves as AppDir and as the executable's folder, and a
// settings window created over them.
#pragma once

#include <memory>
#include <string>

#include "bump/bump_form.h"

class DataFolder {
 public:
  DataFolder();
  ~DataFolder();
  const std::string& Path() const { return path_; }  // with a trailing separator
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Program state reset, the JPEG decoder on, dialogs scripted; a form created
// with the data of a fresh DataFolder.
struct CreatedForm {
  DataFolder data;
  std::unique_ptr<TBumpForm> form;
  explicit CreatedForm(bool create = true);
  ~CreatedForm();
  TBumpForm& operator*() { return *form; }
  TBumpForm* operator->() { return form.get(); }
};

// A 24-bit bottom-up BMP of any surface, for looking at renders.
void WriteSurfaceBmp(const TFastDIB& surface, const std::string& path);
// FNV-1a of every pixel byte of the surface (row padding excluded).
uint64_t PixelChecksum(const TFastDIB& surface);
