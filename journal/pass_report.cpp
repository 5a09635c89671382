/*
 * True only when nothing was renamed, at least one failure is kAccessDenied, and no failure is one
 * of the other verdicts listed below.
 */
#include "journal/pass_report.h"

namespace fenmarrow {

bool EveryRenameRefusedForPermission(const PassReport& report) {
  if (report.renamed > 0) return false;
  bool refused = false;
  for (const FolderFailure& failure : report.failures) {
    switch (failure.reason) {
      case SetVerdict::kAccessDenied:
        refused = true;
        break;
      // What a rename that was tried may answer besides.
      case SetVerdict::kTargetExists:
      case SetVerdict::kSourceMissing:
      case SetVerdict::kInUse:
      case SetVerdict::kNameTooLong:
      case SetVerdict::kNameInvalid:
      case SetVerdict::kNewNameRefused:
      case SetVerdict::kFailed:
        return false;
      // Any other verdict is passed over and neither proves nor disproves a refusal.
      default:
        break;
    }
  }
  return refused;
}

}  // namespace fenmarrow
