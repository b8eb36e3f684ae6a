// The Windows functions and data a gauge module may import, provided by the
// host itself with the Windows calling conventions (stdcall for KERNEL32,
// USER32 except wsprintfA, WINMM and the sound module; cdecl for msvcrt),
// and the thread block that the modules' start-up code reads through %fs.
#pragma once

#include <string>

namespace host::pe {

// The host's entry for DLL!name (DLL name in any case, with or without
// ".dll"), or null when the host does not provide it.
const void* find_import(const std::string& dll, const std::string& name);

// Points %fs at this thread's Windows thread block (once per process).
void install_thread_block();

// Implicit TLS: a slot in the thread block's TLS array holding `data`.
// Returns the slot index, or -1 when all are taken.
int allocate_tls_slot(void* data);
void release_tls_slot(int index);

}  // namespace host::pe
