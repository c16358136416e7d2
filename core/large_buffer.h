// Large buffers that a run allocates once: the trace buffer (core/trace_file.h)
// and the framebuffer (display/framebuffer.h), each some 8 MB.
//
// Memory is handed to a process in 4 KiB pages, each mapped when it is first
// written; filling an 8 MB buffer then takes some 2000 page faults, which cost
// several milliseconds of every start. Where the system offers transparent huge
// pages (Linux, madvise), reserveLargeBuffer and ZeroedArray ask for them before
// the buffer is first written, so the same buffer takes a handful of 2 MiB pages
// instead. reserveLargeBuffer only reserves: the contents are the caller's to
// write, and nothing else about the vector changes.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plot {

// Asks for huge pages for the 2 MiB-aligned part of bytes at start; a refusal
// (no huge pages on this system) leaves ordinary pages: nothing to do.
inline void adviseHugePages([[maybe_unused]] const void* start, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (address + hugePage - 1) & ~(hugePage - 1);
  const std::uintptr_t last = (address + bytes) & ~(hugePage - 1);
  if (last > first) static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
#endif
}

// Reserves room for count elements in the empty vector v, asking for huge pages
// for the 2 MiB-aligned part of that room. Without huge pages: reserve alone.
template <class T>
void reserveLargeBuffer(std::vector<T>& v, std::size_t count) {
  v.reserve(count);
  adviseHugePages(v.data(), count * sizeof(T));
}

// A large array of numbers that starts out as zeros, without writing them: the
// memory comes from calloc, which for arrays this size maps fresh pages that the
// system hands out zeroed, so a page costs its fault only when the program first
// writes it (a 1,000,000-sample buffer of which a run uses 100,000 costs the pages
// of 100,000). Huge pages are asked for as above. For arithmetic types, whose
// objects the zeroed memory holds as it is.
template <class T>
class ZeroedArray {
  static_assert(std::is_arithmetic_v<T>);

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t count)
      : data_(static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)))), size_(count) {
    if (data_ == nullptr) throw std::bad_alloc();
    adviseHugePages(data_.get(), count * sizeof(T));
  }

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](std::size_t i) { return data_.get()[i]; }
  const T& operator[](std::size_t i) const { return data_.get()[i]; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace plot
