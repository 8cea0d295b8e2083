#pragma once
// Why a host write failed, for the one line that names a failed output: the
// system's text for `err` (errno as the failing call left it), or "write
// error" when the library reported the failure without setting errno.
#include <cstring>
#include <string>

namespace platform {

inline std::string WriteFailure(int err) { return err != 0 ? std::strerror(err) : "write error"; }

}  // namespace platform
