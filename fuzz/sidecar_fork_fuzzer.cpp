// Arbitrary bytes as a sidecar and as a resource fork. Beyond the sanitizers, it aborts when
// what parses does not write back into bytes that parse to the same entries and resources, or
// when the fork inside a sound sidecar reads differently from the same bytes on their own.
#include <cstdlib>

#include "platform/appledouble/Sidecar.h"
#include "platform/resources/ResourceFork.h"

namespace {

namespace ad = platform::appledouble;
namespace rs = platform::resources;

bool SameResources(const rs::ResourceFork& a, const rs::ResourceFork& b) {
  if (a.resources.size() != b.resources.size()) return false;
  for (size_t i = 0; i < a.resources.size(); ++i) {
    const rs::Resource &x = a.resources[i], &y = b.resources[i];
    if (x.type != y.type || x.id != y.id || x.named != y.named || x.name != y.name ||
        x.attributes != y.attributes || x.data != y.data)
      return false;
  }
  return true;
}

void CheckFork(const uint8_t* data, size_t size) {
  (void)rs::IsEmptyFork(data, size);
  rs::ResourceFork fork;
  if (!rs::ParseResourceFork(data, size, &fork)) return;
  rs::Bytes written;
  if (!rs::SerializeResourceFork(fork, &written)) return;  // too large to address
  rs::ResourceFork again;
  if (!rs::ParseResourceFork(written.data(), written.size(), &again) ||
      !SameResources(fork, again))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckFork(data, size);
  ad::Sidecar sidecar;
  if (!ad::ParseSidecar(data, size, &sidecar)) return 0;
  const ad::Bytes written = ad::SerializeSidecar(sidecar);
  ad::Sidecar again;
  if (!ad::ParseSidecar(written.data(), written.size(), &again) ||
      again.entries.size() != sidecar.entries.size())
    std::abort();
  for (const ad::Entry& entry : sidecar.entries) {
    const ad::Entry* read = again.Find(entry.id);
    if (!read || read->bytes != entry.bytes) std::abort();
  }
  if (const ad::Entry* fork = sidecar.Find(ad::kResourceForkEntry))
    CheckFork(fork->bytes.data(), fork->bytes.size());
  return 0;
}
