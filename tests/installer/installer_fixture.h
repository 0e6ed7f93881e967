// Shared set-up of the installer engine tests: fresh program state, a scripted dialog
// backend whose answers the test queues (and which can act when a box appears), a
// temporary release folder as the program folder, and the program's end recorded
// instead of performed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ace/writer/archive_writer.h"
#include "files.h"
#include "testdata.h"

#include "installer/installer.h"
#include "state/program_state.h"
#include "state/release_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace installer_test {

namespace fs = std::filesystem;

// Scripted dialogs that can run an action as a box is shown, and that give up (throw)
// when a prompt keeps coming back, so a retry loop that never ends fails the test
// instead of hanging it.
class TestDialogs : public ui::ScriptedDialogs {
 public:
  std::function<void(const ui::MessageRequest&, int index)> OnMessage;
  int Limit = 50;

  ui::ModalResult ShowMessage(const ui::MessageRequest& request) override {
    const int index = static_cast<int>(Messages().size());
    if (index >= Limit) throw std::runtime_error("too many message boxes");
    if (OnMessage) OnMessage(request, index);
    return ScriptedDialogs::ShowMessage(request);
  }
};

std::string MakeTempFolder(const std::string& tag);
using vesk::test::ReadFileText;
using vesk::test::WriteFileText;
// Copies a file from the shared ACE test archives (VESK_TESTDATA_DIR/ace/<relative>).
void CopyTestArchive(const std::string& relative, const fs::path& to);
std::string TestArchivePath(const std::string& relative);

// Bytes that do not compress, the same for the same seed.
std::string NoiseBytes(size_t size, uint32_t seed);

struct ArchiveEntry {
  std::string name;  // stored name, '/' between folders
  std::string bytes;
};
// Writes an archive of the entries (volumes when options.volumeSize is set) and returns
// the paths of its volumes, the first one first.
std::vector<std::string> BuildArchive(const fs::path& path, const std::vector<ArchiveEntry>& entries,
                                      const vesk::ace::WriterOptions& options = {});

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<std::string> Shown() const { return dialogs.MessageTexts(); }

  TestDialogs dialogs;
  std::string release;  // the program folder, no trailing separator
  std::string scratch;  // room for destinations and other folders
  int endedWith = -1;   // exit code given to EndProgram, -1 when not called
  int pumps = 0;        // pending-event rounds processed
  std::function<void()> onPump;
};

}  // namespace installer_test
