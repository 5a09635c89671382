// One owner for everything the system opens and the program must close, on
// every path out and once, after Chromium's ScopedGeneric and scoped_file.h.
// Handles are plain values here (a descriptor is an int, a Windows handle a
// void*), so that no header needs windows.h; the close functions live in the
// platform files.
// { ScopedFd fd(open("/s/journal.txt", O_RDONLY)); ... }  → closed here;
// ScopedHandle file(CreateFileW(...)); file.Close() → CloseHandle's answer.
#pragma once

#include <cstdint>
#include <utility>

namespace fenmarrow {

// Owns one `T` that `Traits` can close. Traits has
//   static T InvalidValue();       what an owner that holds nothing keeps
//   static bool IsValid(T value);  whether `value` is open, to be closed
//   static bool Free(T value);     closes it; false when the close failed
// Moves hand the value over; copies are not allowed.
template <typename T, typename Traits>
class ScopedGeneric {
 public:
  ScopedGeneric() = default;
  explicit ScopedGeneric(T value) : value_(value) {}
  ~ScopedGeneric() { reset(); }
  ScopedGeneric(ScopedGeneric&& other) noexcept : value_(other.release()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;

  T get() const { return value_; }
  bool is_valid() const { return Traits::IsValid(value_); }

  // Gives the value up: the caller closes it.
  T release() { return std::exchange(value_, Traits::InvalidValue()); }

  // Closes what is held, if anything, and holds `value` instead.
  void reset(T value = Traits::InvalidValue()) {
    const T old = std::exchange(value_, value);
    if (Traits::IsValid(old)) Traits::Free(old);
  }

  // Closes now and says whether that worked: a write may report its failure
  // only when the file is closed. False when nothing was held.
  bool Close() {
    const T old = release();
    return Traits::IsValid(old) && Traits::Free(old);
  }

 private:
  T value_ = Traits::InvalidValue();
};

// A file descriptor (Linux), closed with close(2).
struct FdTraits {
  static int InvalidValue() { return -1; }
  static bool IsValid(int fd) { return fd >= 0; }
  static bool Free(int fd);  // defined on Linux only
};
using ScopedFd = ScopedGeneric<int, FdTraits>;

// A Windows HANDLE to a kernel object (a file, an event, a thread), closed
// with CloseHandle. Both answers the API gives for "none", null and
// INVALID_HANDLE_VALUE, hold nothing.
struct HandleTraits {
  static void* InvalidValue() { return nullptr; }
  static bool IsValid(void* handle) {
    return handle != nullptr && handle != reinterpret_cast<void*>(~std::uintptr_t{0});
  }
  static bool Free(void* handle);  // defined on Windows only
};
using ScopedHandle = ScopedGeneric<void*, HandleTraits>;

// An open file as the platform's own file calls take it.
#if defined(_WIN32)
using ScopedPlatformFile = ScopedHandle;
#else
using ScopedPlatformFile = ScopedFd;
#endif

}  // namespace fenmarrow
