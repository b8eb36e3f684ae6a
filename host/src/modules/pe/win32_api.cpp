// The host's own Windows functions for the gauge modules, the built-in
// sound module `GaugeSound`, and the platform stand-in view the panel reads
// (gauge/platform_standin.h). Every call comes from the panel thread.
#include "modules/pe/win32_api.h"

#include <asm/ldt.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "gauge/platform_standin.h"
#include "modules/module_call.h"

// Implements, inside the 32-bit panel, the Windows and C runtime functions and data a gauge module
// may import, plus the single thread block module code reads through %fs. find_import resolves
// DLL!name against kImports after lowering the DLL name and dropping one trailing ".dll".
// install_thread_block has to run before module code touches %fs, and allocate_tls_slot fills the
// array the block points at. Page queries, protection changes and the module named in fatal errors
// go through the LoadedModulePages callbacks given to set_loaded_module_pages. The sound module's
// counters are globals that make_current swaps per panel. WINAPI makes a function pop its own
// arguments, as stdcall callers expect.
#define WINAPI __attribute__((stdcall))

namespace host::pe {
namespace {

// Callbacks from the loader. Each use below first checks that the callback is set, so calls made
// before set_loaded_module_pages fail or name no module.
LoadedModulePages loaded_pages;

using DWORD = std::uint32_t;
using BOOL = int;

// ---- Thread block ----

// The fields of the Windows thread block that module code reads.
struct ThreadBlock {
  std::uint32_t exception_list;  // +0x00
  std::uint32_t stack_base;      // +0x04, the runtime's start-up lock uses it as the thread's id
  std::uint32_t stack_limit;     // +0x08
  std::uint32_t unused0c[3];
  std::uint32_t self;            // +0x18
  std::uint32_t unused1c[4];
  std::uint32_t tls_array;       // +0x2C, implicit TLS slots
  std::uint32_t process_block;   // +0x30
  std::uint32_t last_error;      // +0x34
  // Room past the named fields, so reads at other offsets stay inside the object and within the
  // %fs segment limit of sizeof - 1.
  std::uint32_t rest[1008];
};
// Module code reads these fields at fixed offsets, so any padding or field change that moves them
// stops the build here.
static_assert(offsetof(ThreadBlock, self) == 0x18 && offsetof(ThreadBlock, tls_array) == 0x2C);

// Bounds the implicit TLS array, the taken flags and the TlsGetValue table alike.
// allocate_tls_slot returns -1 once all 64 are taken.
constexpr int kTlsSlots = 64;
// One block for the whole process, page-aligned. Its address becomes the %fs segment base, and its
// self field points back at it.
alignas(4096) ThreadBlock thread_block{};
// Zero-filled words that the block's process_block field points at. Nothing in this file writes
// them.
alignas(4096) std::uint32_t process_block[1024]{};
// Its address goes into the block's tls_array field, so module code indexes it with the slot
// number that allocate_tls_slot returned.
std::array<void*, kTlsSlots> tls_array{};
// Kept apart from tls_array so that a slot holding null data still counts as taken.
std::array<bool, kTlsSlots> tls_taken{};
std::array<void*, kTlsSlots> dynamic_tls{};  // TlsGetValue slots; none is ever set
// Set only after %fs has been loaded, which makes install_thread_block a one-time step.
bool thread_block_installed = false;

// Truncates a pointer to 32 bits. In the 32-bit panel that is the whole address, and that is the
// form module code finds in the block's fields.
std::uint32_t address_word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// Writes "panel: <module>: <what>", or just "panel: <what>" when no module is starting up or no
// callback is set. It then leaves with status 1 through _exit, which skips atexit handlers and
// static destructors.
void fatal(const char* what) {
  static const std::string none;
  const std::string& module = loaded_pages.module_in_startup ? loaded_pages.module_in_startup() : none;
  std::fprintf(stderr, "panel: %s%s%s\n", module.empty() ? "" : module.c_str(), module.empty() ? "" : ": ", what);
  std::fflush(stderr);
  _exit(1);
}

// ---- The built-in sound module ----

struct SoundModule {
  // LoadLibraryA successes not yet matched by FreeLibrary. GetModuleHandleA and GetProcAddress
  // answer only while this is above zero.
  int references = 0;
  // Counts every successful LoadLibraryA and is never decreased, unlike references.
  int load_calls = 0;
  // Raised both by TerminateSounds calls from modules and by
  // platform_standin_note_terminate_sounds.
  long terminate_calls = 0;
  // Set through set_library_absent. It makes LoadLibraryA fail with 126 even for the sound
  // module's name.
  bool absent = false;
};
// Counts for the panel that is calling now. make_current copies them out to and in from each
// Platform.
SoundModule sound;
char sound_module_handle;  // its address is the module handle
// Receives the file and flags of every PlaySoundA call. make_current swaps it per panel, like
// sound.
platform_standin::SoundObserver sound_observer;

// Matches without regard to case: "GaugeSound" and "GAUGESOUND.DLL" both match, but a name with a
// directory in front does not. Null never matches.
bool names_sound_module(const char* name) {
  if (!name) return false;
  std::string n;
  for (const char* p = name; *p; ++p) n += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return n == "gaugesound" || n == "gaugesound.dll";
}

// Modules reach this only by GetProcAddress on the sound module's handle. It takes no arguments.
void WINAPI TerminateSounds() { ++sound.terminate_calls; }

// ---- KERNEL32 ----

DWORD last_error = 0;

// Treats a critical section as opaque and zeroes its first 24 bytes, the 32-bit Windows size.
// Enter, leave and delete do nothing, since every call comes from one thread.
void WINAPI InitializeCriticalSection(void* section) { std::memset(section, 0, 24); }
void WINAPI EnterCriticalSection(void*) {}
void WINAPI LeaveCriticalSection(void*) {}
void WINAPI DeleteCriticalSection(void*) {}
DWORD WINAPI GetLastError() { return last_error; }
// Returns at once, whatever the duration.
void WINAPI Sleep(DWORD) {}

// Only the built-in sound module loads. Each success raises both counts and returns the same
// handle, so two loads need two FreeLibrary calls before GetModuleHandleA stops finding it.
void* WINAPI LoadLibraryA(const char* name) {
  if (!names_sound_module(name) || sound.absent) {
    last_error = 126;  // module not found
    return nullptr;
  }
  ++sound.references;
  ++sound.load_calls;
  return &sound_module_handle;
}
// Finds the sound module only while it is loaded. Any other name, null included, fails with 126.
void* WINAPI GetModuleHandleA(const char* name) {
  if (names_sound_module(name) && sound.references > 0) return &sound_module_handle;
  last_error = 126;
  return nullptr;
}
// Narrows by replacing each unit of 0x80 or more with '?', so such a name can never match the
// ASCII sound module name. A null name is passed on as null.
void* WINAPI GetModuleHandleW(const char16_t* name) {
  std::string narrow;
  for (const char16_t* p = name; p && *p; ++p) narrow += *p < 0x80 ? static_cast<char>(*p) : '?';
  return GetModuleHandleA(name ? narrow.c_str() : nullptr);
}
// Pointer values up to 0xFFFF are ordinals, not strings. They are refused before strcmp would read
// them, and only TerminateSounds is ever found.
void* WINAPI GetProcAddress(void* module, const char* name) {
  if (module == &sound_module_handle && sound.references > 0 && reinterpret_cast<std::uintptr_t>(name) > 0xFFFF &&
      std::strcmp(name, "TerminateSounds") == 0)
    return reinterpret_cast<void*>(&TerminateSounds);
  last_error = 127;  // procedure not found
  return nullptr;
}
// Returns 0 for an unknown handle or a module already freed, so references never goes below zero.
BOOL WINAPI FreeLibrary(void* module) {
  if (module != &sound_module_handle || sound.references == 0) return 0;
  --sound.references;
  return 1;
}

// Clears last_error on success because null is a valid stored value, and GetLastError is how a
// caller tells it from failure. An index of 64 or more fails with 87.
void* WINAPI TlsGetValue(DWORD index) {
  if (index >= kTlsSlots) {
    last_error = 87;  // invalid parameter
    return nullptr;
  }
  last_error = 0;
  return dynamic_tls[index];
}

// Seven 32-bit fields in the order of the 28-byte structure a 32-bit module passes in.
struct MemoryInformation {
  std::uint32_t base, allocation_base, allocation_protect, size, state, protect, type;
};
// Answers only from the loader's query_region. It returns 0 when the buffer is too small, the
// callback is unset or the address is in no known region. Otherwise it returns 28, the bytes
// written, with state and type always committed image memory.
std::uint32_t WINAPI VirtualQuery(const void* address, MemoryInformation* info, std::uint32_t length) {
  Region r;
  if (!info || length < sizeof *info || !loaded_pages.query_region || !loaded_pages.query_region(address, r)) return 0;
  *info = {static_cast<std::uint32_t>(r.base), static_cast<std::uint32_t>(r.allocation_base), 0x80,
           static_cast<std::uint32_t>(r.size), 0x1000 /* committed */, r.protect, 0x1000000 /* image */};
  return sizeof *info;
}
// The change_protection callback reports the previous protection. old_protect is written only when
// it is not null.
BOOL WINAPI VirtualProtect(void* address, std::uint32_t size, DWORD protect, DWORD* old_protect) {
  std::uint32_t old = 0;
  if (!loaded_pages.change_protection || !loaded_pages.change_protection(address, size, protect, old)) {
    last_error = 487;  // invalid address
    return 0;
  }
  if (old_protect) *old_protect = old;
  return 1;
}

// No byte ever starts a double-byte sequence, which fits the one-byte-per-character conversions
// below.
BOOL WINAPI IsDBCSLeadByteEx(DWORD, std::uint8_t) { return 0; }

// The modules only convert single characters of the C locale: one byte is
// one UTF-16 unit below 0x100.
int WINAPI MultiByteToWideChar(DWORD, DWORD, const char* in, int in_length, char16_t* out, int out_length) {
  if (!in) return 0;
  const int n = in_length < 0 ? static_cast<int>(std::strlen(in)) + 1 : in_length;
  if (out_length == 0) return n;
  if (!out || out_length < n) {
    last_error = 122;  // insufficient buffer
    return 0;
  }
  // Going through unsigned char turns bytes 0x80-0xFF into units 0x80-0xFF instead of
  // sign-extended values.
  for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(in[i]);
  return n;
}
// Length and buffer rules match MultiByteToWideChar. Units above 0xFF become '?', and used_default
// reports whether any did.
int WINAPI WideCharToMultiByte(DWORD, DWORD, const char16_t* in, int in_length, char* out, int out_length,
                               const char*, BOOL* used_default) {
  if (!in) return 0;
  int n = in_length;
  if (n < 0) {
    n = 0;
    while (in[n]) ++n;
    ++n;
  }
  if (out_length == 0) return n;
  if (!out || out_length < n) {
    last_error = 122;
    return 0;
  }
  bool replaced = false;
  for (int i = 0; i < n; ++i) {
    replaced |= in[i] > 0xFF;
    out[i] = in[i] > 0xFF ? '?' : static_cast<char>(in[i]);
  }
  if (used_default) *used_default = replaced;
  return n;
}

// ---- USER32 and WINMM ----

// wsprintfA is cdecl and writes at most 1024 characters and the NUL.
int wsprintfA(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the output would have had without truncation, so the result is
  // clamped to what was written. A 2000-character expansion returns 1024, and an encoding error
  // returns 0.
  const int n = std::vsnprintf(out, 1025, format, args);
  va_end(args);
  return n < 0 ? 0 : (n > 1024 ? 1024 : n);
}

// Plays nothing. It hands the file (empty when null) and the flags to the current panel's observer
// and always reports success.
BOOL WINAPI PlaySoundA(const char* file, void*, DWORD flags) {
  if (sound_observer) sound_observer(file ? file : "", flags);
  return 1;
}

// ---- msvcrt (cdecl) ----

// msvcrt's FILE is 32 bytes; stdout and stderr both go to the host's
// stderr, since the host's stdout carries its report.
struct MsvcrtFile {
  // Eight words make the 32-byte size, so &iob[1] and &iob[2] are where module code computes
  // stdout and stderr from the _iob import.
  std::uint32_t words[8];
};
// Twenty zeroed entries. Only the addresses of entries 1 and 2 mean anything, and only to
// is_output.
MsvcrtFile iob[20]{};
// Exported as __mb_cur_max: one byte per character, in line with the conversions above.
int mb_cur_max = 1;
// The one errno handed out by _errno, kept apart from the host's own errno.
int crt_errno = 0;

// Identifies a stream by its address only. Entries 1 and 2 write to stderr, and any other FILE*
// makes the output functions fail.
bool is_output(void* file) { return file == &iob[1] || file == &iob[2]; }

// msvcrt's lconv: ten text pointers, then eight chars.
struct MsvcrtLconv {
  const char *decimal_point, *thousands_sep, *grouping, *int_curr_symbol, *currency_symbol, *mon_decimal_point,
      *mon_thousands_sep, *mon_grouping, *positive_sign, *negative_sign;
  char int_frac_digits, frac_digits, p_cs_precedes, p_sep_by_space, n_cs_precedes, n_sep_by_space, p_sign_posn,
      n_sign_posn;
};
// Module code reads these fields at msvcrt's offsets: ten 4-byte pointers plus eight chars make 48
// bytes on i386.
static_assert(sizeof(MsvcrtLconv) == 48);
// The C locale: "." as decimal point, empty strings elsewhere, and 127 (CHAR_MAX, "not available")
// for each char field.
MsvcrtLconv c_locale{".", "", "", "", "", "", "", "", "", "", 127, 127, 127, 127, 127, 127, 127, 127};

// Calls each non-null function in [begin, end), in order, and skips null entries.
void crt_initterm(void (**begin)(), void (**end)()) {
  for (; begin < end; ++begin)
    if (*begin) (*begin)();
}
// No locking is done, since a single thread makes every call.
void crt_lock(int) {}
void crt_unlock(int) {}
// Names the runtime error as R60 plus two digits, so code 16 reads "R6016", and ends the process
// through fatal.
void crt_amsg_exit(int code) {
  char what[64];
  std::snprintf(what, sizeof what, "the module's C runtime stopped with error R60%02d", code);
  fatal(what);
}
// Inside a guarded call an abort is the module's fault like any other, as
// the C library's abort is for a native module: contained and named.
void crt_abort() {
  if (host::module_call_running()) raise(SIGABRT);
  // Reached outside a guarded call, or if the SIGABRT raised above returns.
  fatal("the module's code called abort");
}
// msvcrt's errno is a function that returns an address, so every module's errno reads and writes
// crt_errno.
int* crt_errno_location() { return &crt_errno; }
void crt_setusermatherr(void*) {}
const MsvcrtLconv* crt_localeconv() { return &c_locale; }
// Only the C locale is accepted: null, empty or "C" return "C", any other name returns null, and
// nothing is ever changed.
const char* crt_setlocale(int, const char* locale) {
  return (!locale || !*locale || std::strcmp(locale, "C") == 0) ? "C" : nullptr;
}
int crt_atoi(const char* s) { return std::atoi(s); }
// Blocks come from the host's heap, so module code has to release them through crt_free or
// crt_realloc.
void* crt_malloc(std::size_t n) { return std::malloc(n); }
void* crt_calloc(std::size_t n, std::size_t size) { return std::calloc(n, size); }
void* crt_realloc(void* p, std::size_t n) { return std::realloc(p, n); }
void crt_free(void* p) { std::free(p); }
void* crt_memcpy(void* d, const void* s, std::size_t n) { return std::memcpy(d, s, n); }
void* crt_memset(void* d, int c, std::size_t n) { return std::memset(d, c, n); }
const char* crt_strchr(const char* s, int c) { return std::strchr(s, c); }
const char* crt_strerror(int e) { return std::strerror(e); }
std::size_t crt_strlen(const char* s) { return std::strlen(s); }
int crt_strncmp(const char* a, const char* b, std::size_t n) { return std::strncmp(a, b, n); }
// Counts 16-bit units. The modules' wchar_t is 2 bytes while glibc's is 4, so the library wcslen
// does not apply.
std::size_t crt_wcslen(const char16_t* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}
// Returns -1 (EOF) for any stream other than stdout and stderr; fwrite and vfprintf below fail the
// same way.
int crt_fputc(int c, void* file) { return is_output(file) ? std::fputc(c, stderr) : -1; }
std::size_t crt_fwrite(const void* p, std::size_t size, std::size_t n, void* file) {
  return is_output(file) ? std::fwrite(p, size, n, stderr) : 0;
}
// An i386 va_list is a pointer to the arguments on the stack in both ABIs.
int crt_vfprintf(void* file, const char* format, va_list args) {
  return is_output(file) ? std::vfprintf(stderr, format, args) : -1;
}

// One importable entry: the lowercase DLL name without ".dll", the exported name as it must match,
// and the host address bound for it.
struct Import {
  const char* dll;
  const char* name;
  const void* address;
};

// Stores the address untyped, so stdcall and cdecl functions share one table.
#define FN(dll, name, f) {dll, name, reinterpret_cast<const void*>(&f)}
// Searched in order by find_import, with exported names matched by exact case. The last two
// entries are data, so modules receive the addresses of the objects themselves.
const Import kImports[] = {
    FN("kernel32", "InitializeCriticalSection", InitializeCriticalSection),
    FN("kernel32", "EnterCriticalSection", EnterCriticalSection),
    FN("kernel32", "LeaveCriticalSection", LeaveCriticalSection),
    FN("kernel32", "DeleteCriticalSection", DeleteCriticalSection),
    FN("kernel32", "GetLastError", GetLastError),
    FN("kernel32", "Sleep", Sleep),
    FN("kernel32", "LoadLibraryA", LoadLibraryA),
    FN("kernel32", "GetModuleHandleA", GetModuleHandleA),
    FN("kernel32", "GetModuleHandleW", GetModuleHandleW),
    FN("kernel32", "GetProcAddress", GetProcAddress),
    FN("kernel32", "FreeLibrary", FreeLibrary),
    FN("kernel32", "TlsGetValue", TlsGetValue),
    FN("kernel32", "VirtualQuery", VirtualQuery),
    FN("kernel32", "VirtualProtect", VirtualProtect),
    FN("kernel32", "IsDBCSLeadByteEx", IsDBCSLeadByteEx),
    FN("kernel32", "MultiByteToWideChar", MultiByteToWideChar),
    FN("kernel32", "WideCharToMultiByte", WideCharToMultiByte),
    FN("user32", "wsprintfA", wsprintfA),
    FN("winmm", "PlaySoundA", PlaySoundA),
    FN("msvcrt", "_initterm", crt_initterm),
    FN("msvcrt", "_lock", crt_lock),
    FN("msvcrt", "_unlock", crt_unlock),
    FN("msvcrt", "_amsg_exit", crt_amsg_exit),
    FN("msvcrt", "abort", crt_abort),
    FN("msvcrt", "_errno", crt_errno_location),
    FN("msvcrt", "__setusermatherr", crt_setusermatherr),
    FN("msvcrt", "localeconv", crt_localeconv),
    FN("msvcrt", "setlocale", crt_setlocale),
    FN("msvcrt", "atoi", crt_atoi),
    FN("msvcrt", "malloc", crt_malloc),
    FN("msvcrt", "calloc", crt_calloc),
    FN("msvcrt", "realloc", crt_realloc),
    FN("msvcrt", "free", crt_free),
    FN("msvcrt", "memcpy", crt_memcpy),
    FN("msvcrt", "memset", crt_memset),
    FN("msvcrt", "strchr", crt_strchr),
    FN("msvcrt", "strerror", crt_strerror),
    FN("msvcrt", "strlen", crt_strlen),
    FN("msvcrt", "strncmp", crt_strncmp),
    FN("msvcrt", "wcslen", crt_wcslen),
    FN("msvcrt", "fputc", crt_fputc),
    FN("msvcrt", "fwrite", crt_fwrite),
    FN("msvcrt", "vfprintf", crt_vfprintf),
    {"msvcrt", "_iob", iob},
    {"msvcrt", "__mb_cur_max", &mb_cur_max},
};
#undef FN

// Lowercases the name and drops one trailing ".dll", so "KERNEL32.DLL" becomes "kernel32". A bare
// ".dll" stays as it is, since the length must exceed 4.
std::string lower_dll(const std::string& dll) {
  std::string n;
  for (char c : dll) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n.size() > 4 && n.ends_with(".dll")) n.resize(n.size() - 4);
  return n;
}

}  // namespace

// Returns the first entry that matches both names, or null.
const void* find_import(const std::string& dll, const std::string& name) {
  const std::string library = lower_dll(dll);
  for (const Import& i : kImports)
    if (library == i.dll && name == i.name) return i.address;
  return nullptr;
}

void install_thread_block() {
  if (thread_block_installed) return;
  // A stable, non-zero stack base: the top of this thread's stack.
  pthread_attr_t attr;
  void* stack = nullptr;
  std::size_t stack_size = 0;
  // If the attributes cannot be read, stack stays null with size 0, and the fallback below
  // supplies a base.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &stack, &stack_size);
    pthread_attr_destroy(&attr);
  }
  thread_block.exception_list = 0xFFFFFFFF;  // end of the handler chain
  thread_block.stack_limit = address_word(stack);
  thread_block.stack_base = address_word(static_cast<char*>(stack) + stack_size);
  // Uses the end of the block itself so that stack_base is never zero.
  if (thread_block.stack_base == 0) thread_block.stack_base = address_word(&thread_block) + sizeof thread_block;
  thread_block.self = address_word(&thread_block);
  thread_block.tls_array = address_word(tls_array.data());
  thread_block.process_block = address_word(process_block);

  // glibc on i386 keeps its own thread pointer in %gs; %fs is free.
  user_desc desc{};
  // -1 asks the kernel to pick a free TLS entry and write its number back into desc.
  desc.entry_number = static_cast<unsigned>(-1);
  desc.base_addr = address_word(&thread_block);
  // The limit is the block's size in bytes minus one. With byte granularity, an %fs offset past it
  // faults.
  desc.limit = sizeof thread_block - 1;
  desc.seg_32bit = 1;
  desc.useable = 1;
  if (syscall(SYS_set_thread_area, &desc) != 0) fatal("cannot set up the Windows thread block (set_thread_area)");
  // The selector is the entry index times 8, with table bit 0 for the GDT and privilege level 3,
  // so entry 12 gives 99.
  const std::uint16_t selector = static_cast<std::uint16_t>(desc.entry_number * 8 + 3);
  asm volatile("movw %0, %%fs" : : "r"(selector));
  thread_block_installed = true;
}

// Takes the lowest free slot and stores data there before returning its index.
int allocate_tls_slot(void* data) {
  for (int i = 0; i < kTlsSlots; ++i)
    if (!tls_taken[i]) {
      tls_taken[i] = true;
      tls_array[i] = data;
      return i;
    }
  return -1;
}

void release_tls_slot(int index) {
  // Out-of-range indices are ignored, including the -1 from a failed allocation.
  if (index < 0 || index >= kTlsSlots) return;
  tls_taken[index] = false;
  tls_array[index] = nullptr;
}

// Copies the callbacks. Until this is called, VirtualQuery and VirtualProtect fail and fatal names
// no module.
void set_loaded_module_pages(const LoadedModulePages& pages) { loaded_pages = pages; }

}  // namespace host::pe

// ---- The panel's view of the platform (gauge/platform_standin.h) ----

namespace platform_standin {

using host::pe::sound;

// The Windows-module host has one built-in sound module; each panel keeps
// its own counts of it, swapped in while that panel is the calling one.
struct Platform {
  host::pe::SoundModule sound;
  SoundObserver observer;
};
Platform* create_platform() { return new Platform; }
void destroy_platform(Platform* platform) { delete platform; }
// Saves the globals into the panel that was current and loads the new panel's state, then returns
// the previous one. Passing the current panel changes nothing. Passing null saves the state and
// leaves the globals as they are.
Platform* make_current(Platform* platform) {
  static thread_local Platform* current = nullptr;
  if (platform == current) return current;
  if (current) current->sound = sound, current->observer = host::pe::sound_observer;
  if (platform) sound = platform->sound, host::pe::sound_observer = platform->observer;
  return std::exchange(current, platform);
}

void set_library_dir(const std::string&) {}  // the sound module is built in
// Only the sound module's name has any effect; other names are ignored, and reference_count and
// load_calls report 0 for them.
void set_library_absent(const std::string& name, bool absent) {
  if (host::pe::names_sound_module(name.c_str())) sound.absent = absent;
}
int reference_count(const std::string& name) { return host::pe::names_sound_module(name.c_str()) ? sound.references : 0; }
int load_calls(const std::string& name) { return host::pe::names_sound_module(name.c_str()) ? sound.load_calls : 0; }
void set_sound_observer(SoundObserver observer) { host::pe::sound_observer = std::move(observer); }
long terminate_sounds_calls() { return sound.terminate_calls; }
// Clears the current counts and the absent flag but keeps the sound observer.
void reset() { sound = {}; }

}  // namespace platform_standin

// Lets code outside these namespaces count a TerminateSounds call against the current panel.
extern "C" void platform_standin_note_terminate_sounds() { ++host::pe::sound.terminate_calls; }
