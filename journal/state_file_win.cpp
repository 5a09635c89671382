// windows.h first: the others build on its types.
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <ctime>
#include <limits>
#include <utility>
#include <vector>

#include "journal/state_file.h"
#include "journal/state_file_seam.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

const wchar_t* Wide(const FilePath& path) {
  return reinterpret_cast<const wchar_t*>(path.value().c_str());
}

bool WriteAllRaw(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, or a network error on a
    // share; a write may also take fewer bytes than asked, then the rest.
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  // A test's fault: part of the bytes, then a full disk.
  if (const std::size_t allowed = StateWriteAllowance(bytes); allowed < bytes.size()) {
    WriteAllRaw(file, bytes.substr(0, allowed));
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  return WriteAllRaw(file, bytes);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsFolder(const FilePath& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<FilePath> UserStateFolder() {
  PWSTR found = nullptr;
  // The memory is the caller's to free even when the call fails.
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &found);
  std::optional<FilePath> folder;
  if (SUCCEEDED(result) && found != nullptr && found[0] != L'\0') {
    const NativeString path(reinterpret_cast<const char16_t*>(found));
    folder = FilePath(path).Append(u"Fenmarrow");
  }
  CoTaskMemFree(found);
  return folder;
}

bool MakeFolders(const FilePath& folder) {
  const NativeString& path = folder.value();
  if (path.empty()) return false;
  if (IsFolder(folder)) return true;
  if (CreateDirectoryW(Wide(folder), nullptr)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return IsFolder(folder);
  if (error != ERROR_PATH_NOT_FOUND) return false;
  // A parent is missing: make it, then try again. A root is never made, so a
  // root that is missing (a drive that is not there) ends the climb.
  const FilePath parent = folder.DirName();
  if (parent.empty() || parent.value() == path || !MakeFolders(parent)) return false;
  return CreateDirectoryW(Wide(folder), nullptr) != 0 || IsFolder(folder);
}

FileBytes::Status ReadFileInPieces(const FilePath& file,
                                   const std::function<void(std::string_view)>& piece,
                                   std::uint64_t from) {
  ScopedHandle handle(CreateFileW(Wide(file), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.is_valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? FileBytes::Status::kMissing
               : FileBytes::Status::kFailed;
  }
  if (from > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
    return FileBytes::Status::kOk;  // past any end
  }
  // A pointer past the end is allowed: the first read then finds nothing.
  LARGE_INTEGER start;
  start.QuadPart = static_cast<LONGLONG>(from);
  if (from > 0 && !SetFilePointerEx(handle.get(), start, nullptr, FILE_BEGIN)) {
    return FileBytes::Status::kFailed;
  }
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return FileBytes::Status::kFailed;
    }
    if (got == 0) return FileBytes::Status::kOk;
    piece(std::string_view(buffer.data(), got));
  }
}

bool WriteFileQuickly(const FilePath& file, std::string_view bytes) {
  // Read and written by others only under the journal's own lock; a
  // program that holds it open without sharing makes this fail, and the
  // note is done without.
  ScopedHandle handle(CreateFileW(Wide(file), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return handle.is_valid() && WriteAllRaw(handle.get(), bytes) && handle.Close();
}

bool AppendDurably(const FilePath& file, std::string_view bytes) {
  AppendFile append;
  return append.Open(file) && append.Append(bytes) && append.Flush();
}

bool ReplaceDurably(const FilePath& file, std::string_view bytes) {
  const FilePath fresh(file.value() + u".new");
  {
    ScopedHandle handle(CreateFileW(Wide(fresh), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.is_valid()) return false;
    if (!WriteAll(handle.get(), bytes) || !FlushFileBuffers(handle.get()) || !handle.Close()) {
      DeleteFileW(Wide(fresh));
      return false;
    }
  }
  if (!MoveFileExW(Wide(fresh), Wide(file), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(Wide(fresh));
    return false;
  }
  return true;
}

bool AppendFile::Open(const FilePath& file) {
  Close();
  // FILE_APPEND_DATA and SYNCHRONIZE alone: with no FILE_WRITE_DATA every
  // write goes to the end of the file whatever the offset, and the file
  // system orders the writes of all handles, so two programs appending at
  // once never overwrite each other. Every sharing is allowed, so that
  // neither blocks the other, a reader, nor the rename that trims the file.
  // Fails with ERROR_SHARING_VIOLATION while another program holds the file
  // without sharing it, ERROR_ACCESS_DENIED for a read-only file or a folder
  // of that name, ERROR_PATH_NOT_FOUND when its folder is missing.
  ScopedHandle appender(CreateFileW(Wide(file), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!appender.is_valid()) return false;
  // A second handle reads the last byte and flushes: FlushFileBuffers is
  // documented to need GENERIC_WRITE, which the appending handle must not
  // have (FILE_WRITE_DATA would let its writes land at its own offset). A
  // flush through any handle writes out the file's cached data. Nothing is
  // ever written through it.
  ScopedHandle other(CreateFileW(Wide(file), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!other.is_valid()) return false;
  appender_ = std::move(appender);
  other_ = std::move(other);
  return true;
}

void AppendFile::Close() {
  appender_.reset();
  other_.reset();
}

std::optional<bool> AppendFile::EndsMidLine() {
  if (!is_open()) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(other_.get(), &size)) return std::nullopt;
  if (size.QuadPart == 0) return false;
  // A synchronous handle reads at the offset the OVERLAPPED gives.
  OVERLAPPED at = {};
  const ULONGLONG last = static_cast<ULONGLONG>(size.QuadPart - 1);
  at.Offset = static_cast<DWORD>(last & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(last >> 32);
  char byte = 0;
  DWORD got = 0;
  if (!ReadFile(other_.get(), &byte, 1, &got, &at) || got != 1) return std::nullopt;
  return byte != '\n';
}

bool AppendFile::Append(std::string_view bytes) {
  return is_open() && WriteAll(appender_.get(), bytes);
}

bool AppendFile::Flush() {
  // Fails on a failing disk or a share that went away; the bytes are then
  // not known to be on the disk.
  return is_open() && FlushFileBuffers(other_.get()) != 0;
}

FileLock::Result FileLock::TryLock(const FilePath& file, Mode mode) {
  Unlock();
  // GENERIC_READ is all LockFileEx needs; every sharing is allowed, so that
  // an indexer or antivirus looking at the file does not count as a holder.
  ScopedHandle handle(CreateFileW(Wide(file), GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.is_valid()) return Result::kFailed;
  // One byte at offset 0 (locking past the end of a file is allowed). The
  // lock belongs to this handle: closing it, or the end of the program
  // however it ends, releases it. With LOCKFILE_FAIL_IMMEDIATELY a lock
  // in the way fails with ERROR_LOCK_VIOLATION; anything else (a share
  // without byte-range locks) is a failure to lock.
  OVERLAPPED at = {};
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(handle.get(), flags, 0, 1, 0, &at)) {
    handle_ = std::move(handle);
    return Result::kLocked;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION ? Result::kHeldElsewhere : Result::kFailed;
}

// Closing the handle releases its lock.
void FileLock::Unlock() { handle_.reset(); }

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_s(&local, &now);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

}  // namespace fenmarrow
