// The data files the program carries, written into the work folder at start and
// deleted again at exit. Every other part reads them from AppDir by bare name.
#pragma once

#include <span>
#include <string>

#include "data/embedded_files.h"

// The files unpacked at start, in unpack order (presets, light maps, arrows,
// tiles, fonts, scene pictures, JPEG light maps). The window pictures that
// follow them in EmbeddedFiles() are read from memory and never unpacked.
std::span<const EmbeddedFile> UnpackedDataFiles();

// AppDir for a work folder: the folder with exactly one trailing separator.
// Throws std::runtime_error for an empty folder name: there is nowhere safe to
// unpack to, and the release folder is not the place for our files.
std::string DataFolderFor(const std::string& WorkFolder);

// Writes one file into AppDir, replacing a file of that name. Throws
// std::runtime_error with a readable text when the file cannot be written.
void ExtractFile(const EmbeddedFile& File);

// Points AppDir at the work folder (WorkDir) and unpacks UnpackedDataFiles() in
// order. Throws std::runtime_error on the first file that cannot be written.
void ExtractResources();

// Deletes AppDir + name; every failure is ignored.
void DeleteExtracted(const std::string& FileName);
// Deletes every unpacked file, in unpack order.
void DeleteResources();
