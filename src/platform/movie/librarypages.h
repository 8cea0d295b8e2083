#pragma once
// The pages a library chain's loading left mapped and no longer needs.
//
// Opening the codec library maps some ninety libraries, and loading them
// (their symbol tables and relocations read, the kernel mapping the cached
// pages around each one touched) leaves some 15 MB of their files' pages
// mapped into the process, most of which the decoder never runs or reads
// again. Pages of a read-only private file mapping that holds no private
// copy are the file's own bytes: dropped from the process's page tables
// they stay in the page cache and come back, the same bytes, when next
// touched. Mappings with any private copy (relocated data, read-only after
// relocation) and writable ones are never dropped: their bytes are the
// process's own.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The start addresses of the process's file mappings now, in address
// order (empty when /proc/self/maps cannot be read).
std::vector<std::uintptr_t> FileMappingStarts();

// Drops the pages of every shared library mapping (a file named "*.so" or
// "*.so.*") that is not in `before` (FileMappingStarts() taken earlier),
// is private and read-only, and holds no private copy. Returns the bytes
// that were resident in them.
std::size_t DropCleanLibraryPages(const std::vector<std::uintptr_t>& before);

}  // namespace platform
