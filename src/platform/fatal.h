#pragma once
// Stopping the program with a message. The engine never hangs on something
// that cannot happen (a missing file, a full pool, a broken header at
// start-up): it names what was missing and stops here.

namespace platform {

[[noreturn]] void Fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Tests replace the handler to observe fatal stops without ending the
// process; the handler must not return (throw or longjmp instead).
using FatalHandler = void (*)(const char* message);
FatalHandler SetFatalHandler(FatalHandler handler);

}  // namespace platform
