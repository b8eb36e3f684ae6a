// The few platform calls the gauges make: library loading (to keep the
// shared sound module loaded), sound playback and wsprintfA. On Windows
// they are the real ones; elsewhere the stand-in library provides them and
// lets the host watch every call.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <mmsystem.h>
#else
#include <cstdint>

using BOOL = int;
using DWORD = std::uint32_t;
using HMODULE = void*;
using FARPROC = void (*)();
using LPCSTR = const char*;

#define GAUGE_PLATFORM_API extern "C" __attribute__((visibility("default")))
GAUGE_PLATFORM_API HMODULE LoadLibraryA(LPCSTR name);
GAUGE_PLATFORM_API HMODULE GetModuleHandleA(LPCSTR name);
GAUGE_PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR entry);
GAUGE_PLATFORM_API BOOL FreeLibrary(HMODULE module);
GAUGE_PLATFORM_API BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
GAUGE_PLATFORM_API int wsprintfA(char* out, LPCSTR format, ...);
#undef GAUGE_PLATFORM_API

#ifndef SND_ASYNC
#define SND_ASYNC 0x0001
#endif
#ifndef SND_FILENAME
#define SND_FILENAME 0x00020000
#endif
#endif
