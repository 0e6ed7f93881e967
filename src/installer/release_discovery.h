// Start-up of the installer engine: the work folder, the extraction engine, the
// private package "Install.bin" with its configuration and music, and the discovery of
// the release's archive, its volumes and its name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Whether the package's module starts playing when it is found (not in the unattended
// mode, which has no one to play to).
extern bool PlayPackageMusic;

// How the program ends after the refusal box. The default removes the work folder and
// exits with the given code; tests replace it.
extern std::function<void(int ExitCode)> EndProgram;

// Start-up hook of the main window: music on, work folder and extraction engine, then
// discovery. AppDir must hold the program folder.
void PrepareInstaller();

// Reads "Install.bin" and "install.ini", starts the music and finds the main archive,
// its volume count, the release name and the default folder. Refuses to run (box, then
// EndProgram(0)) when there is nothing to install.
void DiscoverRelease();

// Entries of the program folder named like the archive's base name followed by ".*",
// regardless of case (the archive itself, its volumes and other files of that name).
int32_t CountVolumes(const std::string& ArchiveName);

// The release name from the lines of an NFO text: line 17, trimmed of blanks and
// control characters; empty when the text is shorter.
std::string ReleaseNameFromNfo(const std::string& NfoPath);

// The refusal box shown when neither an archive nor an NFO was found.
inline constexpr const char* kRefusalText = "No ACE files found/VESK.NFO not found.";
inline constexpr const char* kApplicationTitle = "Vesk Installer";
