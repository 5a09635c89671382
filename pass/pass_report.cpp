/*
 * Tells whether a pass's renames were all refused for one reason: IsRenameAnswer picks the
 * verdicts a tried rename gives, and EveryRenameRefusedWith requires no folder renamed and every
 * such verdict equal to `why`.
 */
#include "pass/pass_report.h"

namespace fenmarrow {
namespace {

// Whether `verdict` is what a rename that was tried answered.
bool IsRenameAnswer(SetVerdict verdict) {
  switch (verdict) {
    case SetVerdict::kTargetExists:
    case SetVerdict::kSourceMissing:
    case SetVerdict::kAccessDenied:
    case SetVerdict::kWriteProtected:
    case SetVerdict::kInUse:
    case SetVerdict::kNameTooLong:
    case SetVerdict::kNameInvalid:
    case SetVerdict::kNewNameRefused:
    case SetVerdict::kCaseUnchanged:
    case SetVerdict::kFailed:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool EveryRenameRefusedWith(const PassReport& report, SetVerdict why) {
  if (report.renamed > 0) return false;
  bool refused = false;
  for (const FolderFailure& failure : report.failures) {
    // Failures from before any rename, such as kSystemFolder, neither count nor disqualify.
    if (!IsRenameAnswer(failure.reason)) continue;
    if (failure.reason != why) return false;
    refused = true;
  }
  // False when no rename was tried at all, e.g. an empty failures list.
  return refused;
}

bool EveryRenameRefusedForPermission(const PassReport& report) {
  return EveryRenameRefusedWith(report, SetVerdict::kAccessDenied);
}

}  // namespace fenmarrow
