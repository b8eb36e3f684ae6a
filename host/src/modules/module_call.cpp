#include "modules/module_call.h"

#include <signal.h>
#include <string.h>

#include <array>
#include <memory>
#include <mutex>

namespace host {
namespace module_call_detail {

constinit thread_local Guard guard;

namespace {

constexpr std::array kFaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous_actions[std::size(kFaultSignals)];

// A signal outside any guarded call belongs to whoever handled it before
// (the default action, or a sanitizer's report).
void pass_on(int signal, siginfo_t* info, void* context) {
  for (std::size_t i = 0; i < kFaultSignals.size(); ++i) {
    if (kFaultSignals[i] != signal) continue;
    const struct sigaction& before = previous_actions[i];
    if (before.sa_flags & SA_SIGINFO) {
      before.sa_sigaction(signal, info, context);
      return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
      before.sa_handler(signal);
      return;
    }
  }
  // The default action: a fault repeats when the handler returns; a signal
  // sent by raise or kill is sent again, and arrives once this one is done.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (info->si_code <= 0) raise(signal);
}

void on_fault(int signal, siginfo_t* info, void* context) {
  Guard& g = guard;
  if (!g.landing || !g.running) {
    pass_on(signal, info, context);
    return;
  }
  g.faulted = *g.running;
  g.signal = signal;
  siglongjmp(*g.landing, 1);
}

void install_handlers() {
  for (std::size_t i = 0; i < kFaultSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(kFaultSignals[i], &action, &previous_actions[i]);
  }
}

// A signal stack of this thread's own, given back when the thread ends.
class SignalStack {
 public:
  SignalStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;  // one is set already
    memory_ = std::make_unique<char[]>(kBytes);
    stack_t mine{};
    mine.ss_sp = memory_.get();
    mine.ss_size = kBytes;
    if (sigaltstack(&mine, nullptr) != 0) memory_.reset();
  }
  ~SignalStack() {
    if (!memory_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  static constexpr std::size_t kBytes = 64 * 1024;
  std::unique_ptr<char[]> memory_;
};

}  // namespace

void prepare_thread() {
  static std::once_flag installed;
  std::call_once(installed, install_handlers);
  thread_local SignalStack stack;
  guard.prepared = true;
}

void land() {
  const ModuleCall faulted = guard.faulted;
  const int signal = guard.signal;
  guard.landing = nullptr;
  guard.running = nullptr;
  // The handler ran with its signal blocked, and the jump kept that mask.
  sigset_t fault_signals;
  sigemptyset(&fault_signals);
  for (const int s : kFaultSignals) sigaddset(&fault_signals, s);
  pthread_sigmask(SIG_UNBLOCK, &fault_signals, nullptr);
  throw ModuleFault(faulted, signal);
}

}  // namespace module_call_detail

namespace {

std::string call_text(const ModuleCall& call) {
  std::string text = call.what;
  if (call.index >= 0) text += " " + std::to_string(call.index);
  return text;
}

}  // namespace

std::string fault_signal_text(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (aborted)";
    default: return "signal " + std::to_string(signal);
  }
}

ModuleFault::ModuleFault(const ModuleCall& call, int signal)
    : Error(std::string(call.gauge) + " faulted in its " + call_text(call) + ": " + fault_signal_text(signal)),
      gauge_(call.gauge),
      call_(call_text(call)),
      signal_(signal) {}

}  // namespace host
