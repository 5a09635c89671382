#include <windows.h>

#include "fsquery/call_faults.h"
#include "fsquery/folder_reader.h"
#include "fsquery/win_path.h"
#include "text/scoped_handle.h"

namespace fenmarrow {
namespace {

ReadStatus StatusOf(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_DIRECTORY:  // a file where the folder was
    case ERROR_INVALID_NAME:
      return ReadStatus::kMissing;
    case ERROR_ACCESS_DENIED:
      return ReadStatus::kDenied;
    default:
      return ReadStatus::kFailed;
  }
}

// FindNextFileW, or the failure a test injected in its place.
BOOL FindNextEntry(HANDLE search, WIN32_FIND_DATAW* data) {
  if (const std::uint32_t injected = TakeCallFailure(FaultyCall::kFindNextFile)) {
    SetLastError(injected);
    return FALSE;
  }
  return FindNextFileW(search, data);
}

// A search handle of FindFirstFileExW, closed with FindClose.
struct SearchTraits {
  static HANDLE InvalidValue() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE search) { return search != INVALID_HANDLE_VALUE; }
  static bool Free(HANDLE search) { return FindClose(search) != FALSE; }
};

}  // namespace

struct FolderReader::Impl {
  std::wstring path;  // long form, without a trailing separator (but a root's)
  ScopedGeneric<HANDLE, SearchTraits> search;
  WIN32_FIND_DATAW data;
  bool have_first = false;  // `data` holds the first entry, not yet handed out
  ReadStatus status = ReadStatus::kFailed;

  void Open() {
    std::wstring pattern = path;
    if (pattern.empty() || pattern.back() != L'\\') pattern.push_back(L'\\');
    pattern.push_back(L'*');
    search.reset(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (search.is_valid()) {
      status = ReadStatus::kOk;
      have_first = true;
      return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      // Nothing matched "*": an empty drive root, or no folder at all.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      status = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? ReadStatus::kOk
                   : ReadStatus::kMissing;
      return;
    }
    status = StatusOf(error);
  }
};

FolderReader::FolderReader(const FilePath& folder) : impl_(std::make_unique<Impl>()) {
  if (folder.empty()) {
    impl_->status = ReadStatus::kMissing;
    return;
  }
  impl_->path = LongPath(Wide(folder.value()));
  impl_->Open();
}

FolderReader::FolderReader(const FolderReader& parent, NativeStringView name)
    : impl_(std::make_unique<Impl>()) {
  impl_->path = parent.impl_->path;
  if (impl_->path.empty() || impl_->path.back() != L'\\') impl_->path.push_back(L'\\');
  impl_->path.append(name.begin(), name.end());
  impl_->Open();
}

FolderReader::~FolderReader() = default;

ReadStatus FolderReader::status() const { return impl_->status; }

bool FolderReader::Next(RawEntry& entry) {
  Impl& impl = *impl_;
  if (!impl.search.is_valid()) return false;
  if (impl.have_first) {
    impl.have_first = false;
  } else if (!FindNextEntry(impl.search.get(), &impl.data)) {
    // Only ERROR_NO_MORE_FILES is the end; anything else (a dropped share, a
    // cloud folder failing part way) leaves the listing short.
    if (GetLastError() != ERROR_NO_MORE_FILES) impl.status = ReadStatus::kFailed;
    impl.search.reset();
    return false;
  }
  const WIN32_FIND_DATAW& data = impl.data;
  entry.name.assign(reinterpret_cast<const char16_t*>(data.cFileName));
  entry.size = -1;
  const DWORD attributes = data.dwFileAttributes;
  entry.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
  entry.kind = WindowsEntryKind(attributes, data.dwReserved0, IsDotOrDotDot(data.cFileName));
  if (entry.kind == EntryKind::kFile) {
    entry.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                           data.nFileSizeLow);
  }
  return true;
}

bool FolderReader::MeasureFiles(std::span<RawEntry>) const {
  return true;  // the listing brought every size
}

}  // namespace fenmarrow
