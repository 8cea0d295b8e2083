#pragma once
// Tells AddressSanitizer which bytes of the engine's own arena are free, so a
// use after free or an overrun inside the arena is caught even though the
// memory itself stays mapped. No-ops in other builds.
#include <cstddef>

#if defined(ENGINE_ASAN)
#include <sanitizer/asan_interface.h>
#define ENGINE_POISON(addr, size) ASAN_POISON_MEMORY_REGION((addr), (size))
#define ENGINE_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION((addr), (size))
#else
#define ENGINE_POISON(addr, size) ((void)(addr), (void)(size))
#define ENGINE_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif
