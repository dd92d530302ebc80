// Every way a script reads pictures out of an icon family, run on a family built from bytes a
// script assigns to Data: the twenty member accessors, Icon, IconMask and IconImage, and
// GetIconImage, at a few sizes. Shared by the bad-input tests and the fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Host.h"

namespace testsupport {

struct ReaderAnswer {
  std::string reader;    // "Small8BitData", "Icon(32)", "GetIconImage(16)", ...
  bool callOk = false;   // the host could make the call and the plug-in returned normally
  std::string error;     // when not
  bool answered = false; // a picture came back (GetIconImage: it answered true)
  int32_t lastError = 0; // LastError right after the call
  bool raised = false;   // the call raised an exception in the script
};

// The script names of the twenty member accessors, in table order.
const std::vector<std::string>& MemberAccessorNames();

// Makes a family, assigns the bytes to its Data, runs every reader and closes the family. The
// pictures read are released before it returns.
std::vector<ReaderAnswer> ReadEveryWay(host::Host& host, const std::string& bytes);

}  // namespace testsupport
