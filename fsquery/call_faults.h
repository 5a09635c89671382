// For tests: makes chosen Win32 file calls answer an error, as a real PC can
// and Wine cannot (Controlled Folder Access refusing a rename, a share that
// drops off in the middle of a listing), and counts them. Off by default;
// while off, each call pays two relaxed atomic loads. The Windows files of fsquery/ and
// tagging/ ask TakeCallFailure right before the call; Linux has no such
// calls and never asks.
#pragma once

#include <climits>
#include <cstdint>

namespace fenmarrow {

enum class FaultyCall {
  kMoveFileEx,         // the rename of a set
  kCreateFile,         // the opens that tell a permission refusal from a lock: the
                       // folder's, then the folder that holds it
  kFindNextFile,       // every listing after its first entry
  kFileId,             // the questions of an open folder's id (GetFileInformationByHandle
                       // and its Ex form): they answer success with every id zero, as
                       // a drive mounted through WinFsp does; the error is not used
  kGetFileAttributes,  // a rename's looks at its old or new name
  kFindFirstFile,      // the listing a rename makes to read a name's letter case
  kRegSetValue,        // each value Explorer's menu writes (a policy may refuse)
  kRegCreateKey,       // each key Explorer's menu makes (a policy or a locked hive)
  kRegDeleteTree,      // each key Explorer's menu removes
};

inline constexpr int kFaultyCalls = static_cast<int>(FaultyCall::kRegDeleteTree) + 1;

inline constexpr int kEveryCall = INT_MAX;

// After `made_first` calls of `call` are made as usual, the next `times` are
// not made and fail with `error`, a Win32 error code other than 0, on
// whichever thread makes them.
// (kMoveFileEx, ERROR_ACCESS_DENIED, 2) → the next two renames answer FALSE
// with GetLastError() == ERROR_ACCESS_DENIED, the third is made.
// (kCreateFile, ERROR_ACCESS_DENIED, 1, 1) → the next open is made, the one
// after it fails.
void InjectCallFailure(FaultyCall call, std::uint32_t error, int times, int made_first = 0);

// How many injected failures of `call` are still to come.
int PendingCallFailures(FaultyCall call);

// Forgets every injection.
void ClearCallFailures();

// For the call sites: the error this call must answer instead of being
// made, taking one of the injected failures; 0 to make the call.
std::uint32_t TakeCallFailure(FaultyCall call);

// While on, every call of each kind that asks TakeCallFailure (or, for a
// call that cannot be made to fail, CountCall) is counted, on any thread,
// so that a test sees how many calls a rename costs: on a share each is at
// least one round trip. Turning it on starts the counts from zero.
void CountCalls(bool on);
int CallsCounted(FaultyCall call);
void CountCall(FaultyCall call);

// An injection for one scope of a test, cleared when it ends.
class ScopedCallFailure {
 public:
  ScopedCallFailure(FaultyCall call, std::uint32_t error, int times, int made_first = 0) {
    InjectCallFailure(call, error, times, made_first);
  }
  ~ScopedCallFailure() { ClearCallFailures(); }
  ScopedCallFailure(const ScopedCallFailure&) = delete;
  ScopedCallFailure& operator=(const ScopedCallFailure&) = delete;
};

}  // namespace fenmarrow
