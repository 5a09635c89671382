#include "fsquery/call_faults.h"

#include <atomic>

namespace fenmarrow {
namespace {

struct Injection {
  std::atomic<int> remaining{0};
  std::atomic<int> made_first{0};
  std::atomic<std::uint32_t> error{0};
};

Injection injections[kFaultyCalls];
std::atomic<bool> counting{false};
std::atomic<int> counted[kFaultyCalls];

Injection& Of(FaultyCall call) { return injections[static_cast<int>(call)]; }

}  // namespace

void InjectCallFailure(FaultyCall call, std::uint32_t error, int times, int made_first) {
  Injection& injection = Of(call);
  injection.error.store(error, std::memory_order_relaxed);
  injection.made_first.store(made_first > 0 ? made_first : 0, std::memory_order_relaxed);
  // Release: a thread that sees the count sees the error with it.
  injection.remaining.store(error != 0 && times > 0 ? times : 0, std::memory_order_release);
}

int PendingCallFailures(FaultyCall call) {
  return Of(call).remaining.load(std::memory_order_acquire);
}

void ClearCallFailures() {
  for (Injection& injection : injections) injection.remaining.store(0, std::memory_order_release);
}

void CountCalls(bool on) {
  if (on) {
    for (std::atomic<int>& count : counted) count.store(0, std::memory_order_relaxed);
  }
  counting.store(on, std::memory_order_release);
}

int CallsCounted(FaultyCall call) {
  return counted[static_cast<int>(call)].load(std::memory_order_relaxed);
}

void CountCall(FaultyCall call) {
  if (counting.load(std::memory_order_relaxed)) {
    counted[static_cast<int>(call)].fetch_add(1, std::memory_order_relaxed);
  }
}

std::uint32_t TakeCallFailure(FaultyCall call) {
  CountCall(call);
  Injection& injection = Of(call);
  int left = injection.remaining.load(std::memory_order_relaxed);
  if (left <= 0) return 0;
  // The calls to be made before the failures begin.
  for (int first = injection.made_first.load(std::memory_order_relaxed); first > 0;) {
    if (injection.made_first.compare_exchange_weak(first, first - 1, std::memory_order_relaxed)) {
      return 0;
    }
  }
  while (left > 0) {
    const int after = left == kEveryCall ? left : left - 1;
    if (injection.remaining.compare_exchange_weak(left, after, std::memory_order_acquire,
                                                  std::memory_order_relaxed)) {
      return injection.error.load(std::memory_order_relaxed);
    }
  }
  return 0;
}

}  // namespace fenmarrow
