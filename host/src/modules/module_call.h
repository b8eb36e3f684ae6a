// Every call into a gauge module's code (loading and unloading its image,
// its service callback, gauge routines, element and mouse callbacks) goes
// through call_module. A fault in that code (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) then ends the call, not the process: the signal handler
// jumps back to the outermost guarded call on this thread, which throws
// ModuleFault naming the gauge, the call that was running and the signal.
// The caller must never call that module's code again: its data may be
// half written.
//
// Calls nest (an older-generation update routine asks the host to update
// its element list, which calls the element callbacks); only the outermost
// call sets a landing point, so a fault never returns into module code, and
// the inner calls cost a pointer swap. land_module_faults sets one landing
// point for a run of calls (a gauge's whole frame).
//
// Why in-process rather than the gauges in a child process: every frame
// makes hundreds of calls that read and write the modules' records and the
// shared names in place; a process boundary would put a copy of all of it
// on every call. A guarded call costs a few nanoseconds. The limit: a fault
// inside the system loader (a module's constructors during dlopen, its
// destructors during dlclose) leaves that library mapped and the loader's
// lock held by this thread, so the workbench tries a rebuilt module in a
// child process before it loads it (serve/module_trial.h).
#pragma once

#include <setjmp.h>

#include <atomic>
#include <string>
#include <utility>

#include "files/error.h"

namespace host {

// Which call into a module is running. The texts must outlive the call.
struct ModuleCall {
  const char* gauge = "";
  const char* what = "";  // "pre-update service", "element callback", "load", …
  int index = -1;         // the element (from 0) or mouse area (from 1); -1: none
};

class ModuleFault : public Error {
 public:
  ModuleFault(const ModuleCall& call, int signal);
  const std::string& gauge() const { return gauge_; }
  const std::string& call() const { return call_; }  // as in the message
  int signal() const { return signal_; }

 private:
  std::string gauge_, call_;
  int signal_;
};

// "SIGSEGV (invalid memory access)" and the like.
std::string fault_signal_text(int signal);

namespace module_call_detail {

struct Guard {
  sigjmp_buf* landing = nullptr;    // the outermost guarded call's
  const ModuleCall* running = nullptr;  // the innermost call running
  ModuleCall faulted{};             // copied by the signal handler
  int signal = 0;
  bool prepared = false;            // this thread's signal stack is set
};
extern constinit thread_local Guard guard;

// Installs the signal handlers (once) and this thread's alternate signal
// stack, so that a gauge that overflows its stack is caught too.
void prepare_thread();
[[noreturn]] void land();  // the outermost call after a fault: throws ModuleFault

class Running {
 public:
  // The fences keep the compiler from dropping or moving the stores that
  // the signal handler reads (a faulting load is no side effect to it).
  explicit Running(const ModuleCall& call) : outer_(std::exchange(guard.running, &call)) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~Running() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.running = outer_;
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  const ModuleCall* outer_;
};

class Landing {
 public:
  explicit Landing(sigjmp_buf& landing) {
    guard.landing = &landing;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~Landing() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.landing = nullptr;
  }
  Landing(const Landing&) = delete;
  Landing& operator=(const Landing&) = delete;
};

// Kept out of line of the caller's frame, which holds the landing point:
// a fault leaves this frame (and the module's) without unwinding them.
template <class Fn>
[[gnu::noinline]] decltype(auto) run_landed(sigjmp_buf& landing, const ModuleCall* call, Fn& fn) {
  Landing set(landing);
  if (!call) return fn();
  Running running(*call);
  return fn();
}

template <class Fn>
decltype(auto) run_with_landing(const ModuleCall* call, Fn& fn) {
  if (!guard.prepared) prepare_thread();
  sigjmp_buf landing;
  // No signal mask saved (that would cost a system call per call); the
  // landing unblocks the fault signals itself.
  if (sigsetjmp(landing, 0) != 0) land();
  return run_landed(landing, call, fn);
}

}  // namespace module_call_detail

// Runs `fn`, which calls module code; throws ModuleFault if that code faults.
template <class Fn>
decltype(auto) call_module(const ModuleCall& call, Fn&& fn) {
  using namespace module_call_detail;
  if (guard.landing) {
    Running running(call);
    return fn();
  }
  return run_with_landing(&call, fn);
}

// True while module code runs under call_module on this thread (a host
// function the module called included).
inline bool module_call_running() { return module_call_detail::guard.running != nullptr; }

// Runs `fn`, host code that makes many calls into modules through
// call_module, with one landing point for all of them (a gauge's frame: a
// landing per element callback would cost more than the callbacks). A
// fault in the host's own code between those calls is no module's: it is
// passed on as if no guard were set.
template <class Fn>
decltype(auto) land_module_faults(Fn&& fn) {
  using namespace module_call_detail;
  if (guard.landing) return fn();
  return run_with_landing(nullptr, fn);
}

}  // namespace host
