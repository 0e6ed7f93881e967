/*
 * Loads the scene's pictures from the data folder into heap surfaces and frees them again; every
 * pointer is null before loading and after freeing.
 */
#include "overlay/scene_pictures.h"

#include "bump/data_files.h"

TFastDIB* ScrollPic = nullptr;
TFastDIB* BrickPic = nullptr;
TFastDIB* Brick1Pic = nullptr;
std::array<TFastDIB*, 12> ArrowBitmaps{};

void LoadScenePictures() {
  // Freeing first makes a repeated load replace the old surfaces rather than leak them.
  FreeScenePictures();
  ScrollPic = new TFastDIB;
  ScrollPic->LoadFromFile(ResolveDataFile("scroll.bmp"));
  BrickPic = new TFastDIB;
  BrickPic->LoadFromFile(ResolveDataFile("brick.bmp"));
  Brick1Pic = new TFastDIB;
  Brick1Pic->LoadFromFile(ResolveDataFile("brick1.bmp"));
  for (TFastDIB*& slot : ArrowBitmaps) slot = new TFastDIB;
  static const char* const kArrows[4] = {"arrow1a.bmp", "arrow2a.bmp", "arrow1b.bmp", "arrow2b.bmp"};
  // Only indices 8 to 11 (slots 9 to 12) get files, the four arrows in the order listed.
  for (int i = 0; i < 4; ++i) ArrowBitmaps[size_t(8 + i)]->LoadFromFile(ResolveDataFile(kArrows[i]));
}

void FreeScenePictures() {
  delete ScrollPic;
  delete BrickPic;
  delete Brick1Pic;
  ScrollPic = BrickPic = Brick1Pic = nullptr;
  for (TFastDIB*& slot : ArrowBitmaps) {
    delete slot;
    slot = nullptr;
  }
}
