// Arbitrary bytes assigned to an icon family's Data through the host stand-in, the way a script
// assigns them, then read back every way a script reads pictures (member accessors, Icon,
// IconMask, IconImage, GetIconImage). Beyond the sanitizers, it aborts when a call throws or
// cannot be made, raises an exception in the script, breaks the host contract or leaves an
// object, string or handle behind, and, for bytes that are no sound family, when a reader
// answers anything or reports no status in LastError. (A sound family may answer nothing with
// status 0: Icon of a family whose last member tried was a mask without its image.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "IconServices.h"
#include "MemoryManager.h"
#include "host/Host.h"
#include "host/Object.h"
#include "host/String.h"
#include "testkit/FamilyReaders.h"

extern "C" void REALPluginMain(REALResolver resolver);

namespace {

// One host for the whole run: starting the plug-in once keeps each input cheap.
host::Host& TheHost() {
  static host::Host* made = [] {
    auto* h = new host::Host();
    host::LoadResult started = h->Start(&REALPluginMain);
    if (!started) {
      std::fprintf(stderr, "family_data_fuzzer: %s\n", started.error.c_str());
      std::abort();
    }
    return h;
  }();
  return *made;
}

// Whether the bytes are a sound family structure: Icon Services then refuses only a missing or
// bad member, not every member alike.
bool SoundFamily(const std::string& bytes) {
  Handle family = NewHandle(Size(bytes.size()));
  Handle out = NewHandle(0);
  bool sound = false;
  if (family != nullptr && out != nullptr) {
    if (!bytes.empty()) std::memcpy(*family, bytes.data(), bytes.size());
    sound = GetIconFamilyData(family, FourCC("none"), out) != paramErr;
  }
  DisposeHandle(out);
  DisposeHandle(family);
  return sound;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "family_data_fuzzer: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::Host& host = TheHost();
  const long objects = host::LiveObjectCount();
  const long strings = host::LiveStringCount();
  const long handles = platform::LiveHandleCount();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const bool sound = SoundFamily(bytes);
  for (const testsupport::ReaderAnswer& answer : testsupport::ReadEveryWay(host, bytes)) {
    if (!answer.callOk) Fail(answer.reader + ": " + answer.error);
    if (answer.raised) Fail(answer.reader + " raised an exception");
    if (sound) continue;
    if (answer.answered) Fail(answer.reader + " answered bytes that are no family");
    if (answer.lastError == 0) Fail(answer.reader + " gave no status");
  }
  if (!host.violations().empty()) Fail(host.violations().front().ToString());
  if (host::LiveObjectCount() != objects) Fail("host objects left behind");
  if (host::LiveStringCount() != strings) Fail("host strings left behind");
  if (platform::LiveHandleCount() != handles) Fail("handles left behind");
  return 0;
}
