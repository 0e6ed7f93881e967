/*
 * Runs test subjects as child processes in three ways and collects their results. RunProcess
 * forks, points the child's standard output and error at unlinked temporary files, waits, then
 * reads both files back. StartProcess forks with all standard streams on /dev/null and leaves
 * reaping to WaitProcess. StartInPty puts the child on a pseudo-terminal, and ReadUntil reads the
 * master end into `seen`. Every child goes through Exec; WaitUntil and FilesStartingWith are
 * polling and directory helpers for tests.
 */
#include "process_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace vesk::ace::test {
namespace {

[[noreturn]] void Exec(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // execv needs a null-terminated array of char*. These pointers refer to argv's strings, which
  // live until exec replaces the process.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Signals the test runner ignores would stay ignored in the child.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
  // execv does no PATH search, so argv[0] must be a path.
  execv(args[0], args.data());
  // Reached only if execv fails, and 127 is then the status the parent sees. _exit skips the
  // atexit handlers and stdio buffers that fork copied from the parent.
  _exit(127);
}

std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  // Reads until end of file or a read error.
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  return text;
}

}  // namespace

ProcessResult WaitProcess(pid_t pid) {
  ProcessResult r;
  int status = 0;
  // Retries when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (WIFSIGNALED(status)) {
    r.signalled = true;
    // For example, a child killed by signal 9 reports 137.
    r.status = 128 + WTERMSIG(status);
  } else {
    r.status = WEXITSTATUS(status);
  }
  return r;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  // Output goes to files: no pipe can fill up while the child runs.
  char outName[] = "/tmp/vesk-test-out-XXXXXX";
  char errName[] = "/tmp/vesk-test-err-XXXXXX";
  const int out = mkstemp(outName), err = mkstemp(errName);
  // The names are removed at once, but the descriptors keep the files alive until they are closed.
  unlink(outName);
  unlink(errName);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // putenv changes only the child's copy of the environment, which execv passes on.
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    Exec(argv);
  }
  ProcessResult r = WaitProcess(pid);
  // The child shares these descriptors' file offsets, and its writes left them at the end, so
  // rewind before reading.
  lseek(out, 0, SEEK_SET);
  lseek(err, 0, SEEK_SET);
  r.out = Drain(out);
  r.err = Drain(err);
  close(out);
  close(err);
  return r;
}

pid_t StartProcess(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    Exec(argv);
  }
  // The child is not reaped here; pass the id to WaitProcess.
  return pid;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds returns true even with a
  // zero limit.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

PtyProcess StartInPty(const std::vector<std::string>& argv) {
  PtyProcess p;
  // The child gets the slave side as its controlling terminal and standard streams, and the parent
  // keeps the master.
  p.pid = forkpty(&p.master, nullptr, nullptr, nullptr);
  if (p.pid == 0) Exec(argv);
  return p;
}

bool PtyProcess::ReadUntil(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // `seen` grows across calls and is searched whole, so text read by an earlier call counts at
  // once.
  while (seen.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{master, POLLIN, 0};
    // A timeout or a poll error ends the wait with false.
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[1024];
    const ssize_t n = read(master, buf, sizeof buf);
    // Zero or an error, as when the child's side is closed, ends the read.
    if (n <= 0) return false;
    seen.append(buf, static_cast<size_t>(n));
  }
  return true;
}

std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code ec;
  // With the error_code form, an unreadable folder yields no entries instead of throwing.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    // A starts-with test, so an empty prefix matches every name.
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

}  // namespace vesk::ace::test
