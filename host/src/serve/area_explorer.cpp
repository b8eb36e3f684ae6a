#include "serve/area_explorer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "files/error.h"

extern char** environ;

namespace host::serve {

std::optional<AreaEventSets> area_events_of_report(const std::string& report) {
  const auto doc = nlohmann::json::parse(report, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("mouse") || !doc["mouse"].is_array()) return std::nullopt;
  AreaEventSets events;
  for (const auto& entry : doc["mouse"]) {
    if (!entry.is_object() || entry.value("kind", "") != "child") continue;
    std::set<std::uint32_t> sent;
    if (entry.contains("events") && entry["events"].is_array())
      for (const auto& e : entry["events"])
        if (e.is_object() && e.contains("event") && e["event"].is_number_unsigned()) sent.insert(e["event"].get<std::uint32_t>());
    events.push_back(std::move(sent));
  }
  return events;
}

AreaExplorer::~AreaExplorer() {
  for (auto& [gauge, job] : jobs_) end(job);
}

void AreaExplorer::end(Job& job) {
  if (job.pid > 0) {
    ::kill(job.pid, SIGKILL);
    ::waitpid(job.pid, nullptr, 0);
  }
  if (job.output >= 0) ::close(job.output);
  job = {};
}

void AreaExplorer::start(const std::filesystem::path& modules_dir, const std::string& gauge) {
  if (!enabled()) return;
  if (auto old = jobs_.find(gauge); old != jobs_.end()) {
    end(old->second);
    jobs_.erase(old);
  }
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw Error(std::string("cannot start exploring: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);  // the server's sockets stay ours
  const std::string program = program_.string(), dir = modules_dir.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("inspect"),
                             const_cast<char*>("--modules"),     const_cast<char*>(dir.c_str()),
                             const_cast<char*>(gauge.c_str()),   nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (failed) {
    ::close(pipe_ends[0]);
    throw Error("cannot run " + program + ": " + std::strerror(failed));
  }
  ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
  jobs_[gauge] = {pid, pipe_ends[0], {}};
}

std::vector<AreaExplorer::Result> AreaExplorer::finished() {
  std::vector<Result> results;
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    Job& job = it->second;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(job.output, buffer, sizeof buffer)) > 0) job.text.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      ++it;
      continue;
    }
    bool ok = false;
    if (n == 0) {  // the child closed its output: it has ended or is about to
      int status = 0;
      ::waitpid(job.pid, &status, 0);
      job.pid = -1;
      ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    results.push_back({it->first, ok ? area_events_of_report(job.text) : std::nullopt});
    end(job);
    it = jobs_.erase(it);
  }
  return results;
}

}  // namespace host::serve
