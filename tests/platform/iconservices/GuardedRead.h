// Reads a member out of family bytes placed against an unreadable page, on each side in turn,
// so that any read outside the bytes faults.
#pragma once

#include "platform/iconservices/MemberReading.h"
#include "testkit/IconFamilyBuilder.h"
#include "tests/support/GuardPage.h"

namespace icnstest {

inline OSErr ReadGuarded(const Bytes& family, OSType type, Bytes* member = nullptr) {
  OSErr first = noErr;
  for (auto side : {testsupport::GuardSide::kAfter, testsupport::GuardSide::kBefore}) {
    testsupport::GuardedBytes guarded(family, side);
    iconservices::MemberBytes read;
    const OSErr status = iconservices::ReadFamilyMember(guarded.data(), guarded.size(), type, &read);
    if (side == testsupport::GuardSide::kAfter) {
      first = status;
      if (status == noErr && member != nullptr) member->assign(read.bytes, read.bytes + read.length);
    } else if (status != first) {
      return OSErr(1);  // the two placements disagree: never a platform status
    }
  }
  return first;
}

}  // namespace icnstest
