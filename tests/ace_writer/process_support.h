#pragma once

// Running the command-line tools from tests: plainly, in the background (to
// send them signals) or on a pseudo-terminal (for prompts).

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vesk::ace::test {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + n after signal n
  bool signalled = false;
  std::string out;
  std::string err;
};

// Runs `argv` to its end with `environment` ("NAME=value") added; standard
// input is empty.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

// Starts `argv` with its output discarded; returns the process id.
pid_t StartProcess(const std::vector<std::string>& argv);

// Waits for the process; the status as in ProcessResult.
ProcessResult WaitProcess(pid_t pid);

// Polls `condition` every millisecond until it holds or `limit` has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(30));

// A process on a pseudo-terminal: standard input, output and error are the
// terminal's slave side, `master` the test's end.
struct PtyProcess {
  pid_t pid = -1;
  int master = -1;
  // Reads the terminal's output until `text` appeared (true) or time ran out.
  bool ReadUntil(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30));
  std::string seen;
};
PtyProcess StartInPty(const std::vector<std::string>& argv);

// Files in `dir` whose names start with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix);

}  // namespace vesk::ace::test
