// Large buffers that a run allocates once: the trace buffer (core/trace_file.h)
// and the framebuffer (display/framebuffer.h), each some 8 MB.
//
// Memory is handed to a process in 4 KiB pages, each mapped when it is first
// written; filling an 8 MB buffer then takes some 2000 page faults, which cost
// several milliseconds of every start. Where the system offers transparent huge
// pages (Linux, madvise), reserveLargeBuffer asks for them before the buffer is
// first written, so the same buffer takes a handful of 2 MiB pages instead. It
// only reserves: the contents are the caller's to write, and nothing else about
// the vector changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plot {

// Reserves room for count elements in the empty vector v, asking for huge pages
// for the 2 MiB-aligned part of that room. Without huge pages: reserve alone.
template <class T>
void reserveLargeBuffer(std::vector<T>& v, std::size_t count) {
  v.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(v.data());
  const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
  const std::uintptr_t last = (start + count * sizeof(T)) & ~(hugePage - 1);
  // A refusal (no huge pages on this system) leaves ordinary pages: nothing to do.
  if (last > first) static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
#endif
}

}  // namespace plot
