#include "serve/module_trial.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "files/error.h"
#include "modules/gauge_module.h"
#include "modules/module_call.h"

extern char** environ;

namespace host::serve {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMostMessageBytes = 4096;

// A pipe whose ends are closed when this goes, and in every program started
// meanwhile from another thread.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw Error(std::string("cannot make a pipe: ") + std::strerror(errno));
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    close_write();
    if (read >= 0) ::close(read);
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

// Starts `program args…` with stdin and stdout on /dev/null, stderr into
// `err`, and no other descriptor of this process (the workbench's sockets).
pid_t spawn(const fs::path& program, std::vector<std::string> args, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // No signal blocked in the child, whatever this thread blocks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw Error("cannot start " + program.string() + ": " + std::strerror(failed));
  return pid;
}

// What the child writes to stderr until it closes it or `deadline` passes;
// false when the deadline passed first.
bool read_until_closed(int fd, Clock::time_point deadline, std::string& text) {
  char buffer[1024];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    text.append(buffer, std::min(static_cast<std::size_t>(n), kMostMessageBytes - std::min(text.size(), kMostMessageBytes)));
  }
}

// The child's wait status once it has ended; nullopt when `deadline`
// passed first (a child that closed its stderr and went on).
std::optional<int> wait_until(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) throw Error(std::string("cannot wait for a trial load: ") + std::strerror(errno));
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The child's message, one line, without the program's "panel: ", naming
// the file the user knows rather than the copy it loaded.
std::string child_message(std::string text, const std::string& copy, const std::string& file) {
  if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
  if (text.starts_with("panel: ")) text.erase(0, 7);
  for (std::size_t at = 0; (at = text.find(copy, at)) != std::string::npos; at += file.size())
    text.replace(at, copy.size(), file);
  if (text.empty()) text = "its trial load failed";
  return text.find(file) == std::string::npos ? file + ": " + text : text;
}

}  // namespace

fs::path trial_load_program() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "panel";
  return self.filename() == "panel" ? self : self.parent_path() / "panel";
}

void trial_load(const fs::path& dir, const std::string& gauge, const fs::path& file, std::chrono::milliseconds limit) {
  const fs::path program = trial_load_program();
  if (::access(program.c_str(), X_OK) != 0)
    throw Error(file.string() + " was not tried: no " + program.string() + " to load it in a process of its own");
  Pipe err;
  const pid_t pid = spawn(program, {program.string(), "trial-load", gauge, "--modules", dir.string()}, err.write);
  err.close_write();
  const Clock::time_point deadline = Clock::now() + limit;
  std::string text;
  std::optional<int> status;
  if (read_until_closed(err.read, deadline, text)) status = wait_until(pid, deadline);
  if (!status) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    throw Error(file.string() + " did not finish loading and unloading within " + std::to_string(seconds) + " s");
  }
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return;
  if (WIFSIGNALED(*status))
    throw Error(file.string() + ": its trial load ended with " + fault_signal_text(WTERMSIG(*status)));
  throw Error(child_message(text, (dir / (gauge + ".so")).string(), file.string()));
}

TrialLoadCommand::TrialLoadCommand(CLI::App& app, std::string& modules) : modules_(modules) {
  command_ = app.add_subcommand("trial-load", "Load and unload one module, for the workbench");
  command_->group("");  // not listed: the workbench's own
  command_->add_option("GAUGE", gauge_, "Gauge name")->required();
  command_->add_option("--modules", modules_, "Directory of gauge modules");
}

void TrialLoadCommand::run() {
  GaugeModule module(modules_, gauge_);
  module.close();
}

}  // namespace host::serve
