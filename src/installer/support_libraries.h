// The installer's work folder and its extraction engine. The engine is linked into the
// program, so binding it cannot fail; it is still initialised once with the four
// callbacks, which then serve every extraction of the run.
#pragma once

#include <cstdint>
#include <string>

// The folder that receives temporary files: $TMPDIR when it names a folder, else /tmp
// (the user's temporary folder on Windows).
std::string TempFolder();

// Makes a fresh private work folder (the user's only, unpredictable name) inside TempRoot.
// Returns its path without a trailing separator, or an empty text when it cannot be made.
std::string MakeWorkDir(const std::string& TempRoot);

// Start-up: the work folder (WorkDir), the cancel flag cleared, the engine bound and
// initialised; an "Error" box when either of the last two fails.
void SetupLibraries();

// Binds the extraction engine. It is part of the program, so this answers true.
bool BindUnAce();
// Initialises the engine with the four callbacks; 0 = success.
int32_t InitUnAce();
// Extracts every entry of the archive into DestFolder (entries keep their folders unless
// ExcludePaths); 0 = success, otherwise the engine's code. Non-zero without calling the
// engine when it is not bound or no destination is given.
int32_t ExtractArchive(const std::string& ArchivePath, const std::string& DestFolder, const std::string& Password,
                       bool ExcludePaths);
// Forgets the engine binding; extractions fail from then on.
void UnbindUnAce();
bool UnAceBound();

// Shutdown: unbinds the engine and the music player and removes the work folder with
// whatever is still in it. Every failure is ignored.
void CleanupInstaller();

inline constexpr const char* kUnAceLoadError = "Unable to load unace2.dll!";
inline constexpr const char* kUnAceInitError = "Unable to initialize unace2.dll. Error code: ";
