/*
 * Reads a whole file by gathering the pieces that ReadFileInPieces hands over, and keeps the test
 * seam's fault function behind one mutex, so tests can set it while writers ask it.
 */
#include <mutex>
#include <utility>

#include "journal/state_file.h"
#include "journal/state_file_seam.h"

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

FileBytes ReadFileBytes(const FilePath& file) {
  FileBytes result;
  result.status =
      ReadFileInPieces(file, [&result](std::string_view piece) { result.bytes.append(piece); });
  // A read that fails partway has already appended its earlier pieces, so these are dropped and a
  // result other than kOk always holds no bytes.
  if (result.status != FileBytes::Status::kOk) result.bytes.clear();
  return result;
}

void SetStateWriteFault(std::function<std::size_t(std::string_view bytes)> fault) {
  const std::lock_guard<std::mutex> lock(FaultMutex());
  Fault() = std::move(fault);
}

std::size_t StateWriteAllowance(std::string_view bytes) {
  const std::lock_guard<std::mutex> lock(FaultMutex());
  // With no fault set, the answer is kNoStateFault and the write goes through whole.
  return Fault() ? Fault()(bytes) : kNoStateFault;
}

}  // namespace fenmarrow
