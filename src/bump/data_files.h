// Where the renderer and the scene find their data files (pictures, fonts,
// presets): the unpacked data folder, AppDir.
#pragma once

#include <string>

// A file name of the data folder: a full path is used as it is; a bare name is
// looked up in AppDir, without regard to case when the exact name is missing.
std::string ResolveDataFile(const std::string& FileName);

// Folder + name; when that exact file is missing, a file of the folder whose
// name differs only in letter case (the data files were named on a system that
// ignores case).
std::string FindInFolder(const std::string& Folder, const std::string& Name);
