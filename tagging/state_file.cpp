#include <mutex>
#include <utility>

#include "tagging/state_file.h"
#include "tagging/state_file_seam.h"

namespace fenmarrow {
namespace {

std::mutex& FaultMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<std::size_t(std::string_view)>& Fault() {
  static std::function<std::size_t(std::string_view)> fault;
  return fault;
}

}  // namespace

void SetStateWriteFault(std::function<std::size_t(std::string_view bytes)> fault) {
  const std::lock_guard<std::mutex> lock(FaultMutex());
  Fault() = std::move(fault);
}

std::size_t StateWriteAllowance(std::string_view bytes) {
  const std::lock_guard<std::mutex> lock(FaultMutex());
  return Fault() ? Fault()(bytes) : kNoStateFault;
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : appender_(std::exchange(other.appender_, kNone)),
      other_(std::exchange(other.other_, kNone)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    Close();
    appender_ = std::exchange(other.appender_, kNone);
    other_ = std::exchange(other.other_, kNone);
  }
  return *this;
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}

}  // namespace fenmarrow
