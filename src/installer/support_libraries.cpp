/*
 * Manages the installer's work folder and whether the linked extraction engine is bound.
 * SetupLibraries makes the folder, records it in OwnWorkDir, then binds and initialises the
 * engine. ExtractArchive refuses to run until the engine is bound. CleanupInstaller unbinds the
 * engine and removes only the folder recorded at setup.
 */
#include "installer/support_libraries.h"

#include <array>

#include "installer/extract_callbacks.h"
#include "installer/unace_protocol.h"
#include "music/music.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "state/release_state.h"
#include "ui/dialogs.h"

namespace {

namespace unace = vesk::unace;

constexpr const char* kWorkDirPrefix = "vinst-";

bool EngineBound = false;
// The folder MakeWorkDir made for SetupLibraries: only that one is ever removed, whatever
// WorkDir says by then.
std::string OwnWorkDir;
// Receives archive comments; the engine writes at most its size less one.
std::array<char, 8192> TextBuffer{};

}  // namespace

std::string TempFolder() { return platform::TempRoot(); }

std::string MakeWorkDir(const std::string& TempRoot) {
  return platform::MakePrivateFolder(TempRoot.empty() ? platform::TempRoot() : TempRoot, kWorkDirPrefix);
}

void SetupLibraries() {
  // WorkDir is empty when the folder cannot be made. OwnWorkDir keeps this value, so cleanup
  // removes this folder even if WorkDir is changed later, and removes nothing when it is empty.
  WorkDir = MakeWorkDir(TempFolder());
  OwnWorkDir = WorkDir;
  CancelInstall = false;
  if (!BindUnAce()) {
    ui::ShowError(kUnAceLoadError);
    return;
  }
  if (const int32_t code = InitUnAce(); code != 0) ui::ShowError(kUnAceInitError + std::to_string(code));
}

bool BindUnAce() {
  EngineBound = true;
  return true;
}

int32_t InitUnAce() {
  unace::AceInitData init;
  init.commentBuffer = TextBuffer.data();
  // One byte of the 8192 is held back for the NUL the bridge writes after the comment. At most
  // 8191 text bytes land in the buffer, and the NUL at index 8191.
  init.commentBufferSize = static_cast<uint32_t>(TextBuffer.size() - 1);
  init.tempDir = TempFolder();
  init.info = InfoCallback;
  init.error = ErrorCallback;
  init.request = RequestCallback;
  init.state = StateCallback;
  return unace::AceInitDll(init);
}

int32_t ExtractArchive(const std::string& ArchivePath, const std::string& DestFolder, const std::string& Password,
                       bool ExcludePaths) {
  // This is checked before the destination, so an unbound engine always reports
  // kResultNotInitialised.
  if (!EngineBound) return unace::kResultNotInitialised;
  // An empty destination would mean the current folder, which nobody chose.
  if (DestFolder.empty()) return unace::kErrorCreate;
  unace::AceExtractData data;
  data.destinationDir = DestFolder;
  data.excludePaths = ExcludePaths;
  data.decryptPassword = Password;
  return unace::AceExtract(ArchivePath, data);
}

void UnbindUnAce() { EngineBound = false; }

bool UnAceBound() { return EngineBound; }

void CleanupInstaller() {
  UnbindUnAce();
  UnbindBassMod();
  if (!OwnWorkDir.empty()) {
    platform::RemoveTree(OwnWorkDir);
    OwnWorkDir.clear();
  }
}
