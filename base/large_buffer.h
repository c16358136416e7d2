// Large buffers that a run allocates once: the trace buffer (core/trace_file.h)
// and the framebuffer (raster/framebuffer.h), each some 8 MB.
//
// Memory is handed to a process in 4 KiB pages, each mapped when it is first
// written; filling an 8 MB buffer then takes some 2000 page faults, in every
// start (bench/README.md has what they cost). Where the system offers transparent huge
// pages (Linux, madvise), a large buffer is mapped on its own at a 2 MiB boundary
// in whole 2 MiB pages and asked to take huge pages, so that it takes a handful of
// page faults; a refusal leaves ordinary pages. The memory starts as zeros, and a
// page costs its fault only when it is first written (a 1,000,000-sample buffer of
// which a run uses 100,000 costs the pages of 100,000). Buffers below 1 MiB, and
// every buffer elsewhere, come from calloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plot {

namespace large_buffer {

inline constexpr std::size_t hugePage = std::size_t{2} << 20;
inline constexpr std::size_t smallest = std::size_t{1} << 20;

// Under AddressSanitizer every buffer comes from calloc, so that the sanitizer
// watches its ends (a mapping of whole huge pages has room behind the buffer).
#if defined(__SANITIZE_ADDRESS__)
#define PLOT_LARGE_BUFFER_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLOT_LARGE_BUFFER_CHECKED 1
#endif
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(PLOT_LARGE_BUFFER_CHECKED)
#define PLOT_LARGE_BUFFER_MAPPED 1
inline constexpr bool mapped = true;
#else
inline constexpr bool mapped = false;
#endif

// The bytes mapped for a buffer of bytes (whole huge pages), 0 when it is not mapped.
inline std::size_t mappedBytes(std::size_t bytes) {
  if (!mapped || bytes < smallest || bytes > SIZE_MAX - 2 * hugePage) return 0;
  return (bytes + hugePage - 1) & ~(hugePage - 1);
}

}  // namespace large_buffer

// bytes of zeros; never null (throws std::bad_alloc). Free with freeLarge(p, bytes).
inline void* allocateLarge(std::size_t bytes) {
#if defined(PLOT_LARGE_BUFFER_MAPPED)
  if (const std::size_t length = large_buffer::mappedBytes(bytes)) {
    using large_buffer::hugePage;
    void* raw =
        ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto rawStart = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (rawStart + hugePage - 1) & ~std::uintptr_t{hugePage - 1};
    const std::uintptr_t end = start + length;
    const std::uintptr_t rawEnd = rawStart + length + hugePage;
    if (start > rawStart) ::munmap(raw, start - rawStart);
    if (rawEnd > end) ::munmap(reinterpret_cast<void*>(end), rawEnd - end);
    void* const p = reinterpret_cast<void*>(start);
    static_cast<void>(::madvise(p, length, MADV_HUGEPAGE));
    return p;
  }
#endif
  void* const p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

inline void freeLarge(void* p, [[maybe_unused]] std::size_t bytes) {
  if (p == nullptr) return;
#if defined(PLOT_LARGE_BUFFER_MAPPED)
  if (const std::size_t length = large_buffer::mappedBytes(bytes)) {
    ::munmap(p, length);
    return;
  }
#endif
  std::free(p);
}

// The allocator of a std::vector that holds a large buffer (the framebuffer).
template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocateLarge(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) { freeLarge(p, n * sizeof(T)); }
  friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

// A large array of numbers that starts out as zeros, without writing them (for
// arithmetic types, whose objects the zeroed memory holds as it is).
template <class T>
class ZeroedArray {
  static_assert(std::is_arithmetic_v<T>);

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t count)
      : data_(static_cast<T*>(allocateLarge(count * sizeof(T))), Free{count * sizeof(T)}), size_(count) {}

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
    std::size_t bytes = 0;
    void operator()(T* p) const { freeLarge(p, bytes); }
  };
  std::unique_ptr<T, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace plot
