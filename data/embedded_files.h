// The data files the program carries inside itself: presets, scene pictures,
// light maps, fonts, tiles and the main window's pictures. They are produced
// at build time by the generators in data/gen and linked in byte for byte.
#pragma once

#include <span>
#include <string_view>

struct EmbeddedFile {
  std::string_view name;  // bare file name, e.g. "presets.ini"
  std::span<const unsigned char> bytes;
};

// Every embedded file, in the order in which they are unpacked at start,
// followed by the main window's shape picture ("viewport.bmp"), the image
// buttons' pictures ("button1_up.bmp", "button1_down.bmp" .. "button4_down.bmp"),
// the NFO viewer's shape picture ("nfoview.bmp") and its close button
// ("nfo_close_up.bmp", "nfo_close_down.bmp").
std::span<const EmbeddedFile> EmbeddedFiles();

// The file of that name, compared without regard to letter case; nullptr when
// there is none.
const EmbeddedFile* FindEmbeddedFile(std::string_view name);
