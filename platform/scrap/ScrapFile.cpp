/*
 * Keeps the clipboard in one file inside a private folder of the user. Reading finds the folder,
 * opens and checks the file, and parses its bytes; writing formats all flavours and replaces the
 * file as a whole. Both directions get their path from ScrapFilePath, which is empty when no
 * acceptable folder exists, so a read then yields no flavours and a write fails. Nothing is cached
 * between calls apart from the countdown that makes a chosen write fail.
 */
#include "ScrapFile.h"

#include "../fileio/BigEndian.h"
#include "../fileio/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace scrap {
namespace {

using platform::fileio::AppendBigEndian32;
using platform::fileio::ReadBigEndian32;

namespace fileio = platform::fileio;

constexpr char kMagic[8] = {'Q', 'O', 'X', 'S', 'C', 'R', 'P', '1'};
constexpr size_t kMaxFlavors = 1024;
// 256 MiB for the whole file, headers included; applied both before reading and before writing.
constexpr size_t kMaxScrapBytes = size_t(256) << 20;

// 0 turns the countdown off. At n, the nth WriteScrap from then on fails once, after which the
// counter rests at 0.
int failWriteAfter = 0;



// The folder, made when missing; empty when it is not the user's alone.
std::string ScrapFolder() {
  std::string folder;
  if (const char* chosen = std::getenv(platform::kScrapDirVariable); chosen && *chosen) {
    folder = chosen;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    folder = std::string(runtime) + "/icon-platform";
  } else {
    folder = "/tmp/icon-platform-" + std::to_string(getuid());
  }
  // An existing folder is fine here; whether it is acceptable is decided by the checks below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  struct stat info;
  // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
  // test. The mask 077 rejects a folder with any permission for group or others.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    return std::string();
  }
  return folder;
}

}  // namespace

bool ParseScrap(const uint8_t* bytes, size_t length, std::vector<Flavor>* flavors) {
  flavors->clear();
  // 12 bytes are the 8 of the magic and the 4 of the count, the smallest possible file.
  if (length < 12 || std::memcmp(bytes, kMagic, 8) != 0) return false;
  const uint32_t count = ReadBigEndian32(bytes + 8);
  if (count > kMaxFlavors) return false;
  // Parsed apart and handed over only whole: a damaged file gives no flavour at all.
  std::vector<Flavor> parsed;
  size_t at = 12;
  for (uint32_t i = 0; i < count; ++i) {
    // at never passes length, so the subtraction cannot wrap. Each flavour has a 12-byte header;
    // one flavour of 5 bytes makes a file of 12 + 12 + 5 = 29 bytes.
    if (length - at < 12) return false;
    const uint32_t size = ReadBigEndian32(bytes + at + 8);
    if (size > length - at - 12) return false;
    parsed.push_back(Flavor{ReadBigEndian32(bytes + at), ReadBigEndian32(bytes + at + 4),
                            std::vector<uint8_t>(bytes + at + 12, bytes + at + 12 + size)});
    at += 12 + size_t(size);
  }
  // Bytes left over after the last flavour make the whole file invalid.
  if (at != length) return false;
  flavors->swap(parsed);
  return true;
}

std::vector<uint8_t> FormatScrap(const std::vector<Flavor>& flavors) {
  std::vector<uint8_t> out(kMagic, kMagic + 8);
  AppendBigEndian32(&out, uint32_t(flavors.size()));
  for (const Flavor& f : flavors) {
    AppendBigEndian32(&out, f.type);
    AppendBigEndian32(&out, f.flags);
    AppendBigEndian32(&out, uint32_t(f.bytes.size()));
    out.insert(out.end(), f.bytes.begin(), f.bytes.end());
  }
  return out;
}

std::vector<Flavor> ReadScrap() {
  std::vector<Flavor> flavors;
  const std::string path = platform::ScrapFilePath();
  if (path.empty()) return flavors;
  // O_NOFOLLOW makes the open fail when the clipboard's own name is a symbolic link.
  fileio::Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return flavors;
  struct stat info;
  // The checks use the open descriptor, so they describe the very file that is read, even if the
  // path is replaced meanwhile.
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() ||
      info.st_size < 0 || uint64_t(info.st_size) > kMaxScrapBytes) {
    return flavors;
  }
  std::vector<uint8_t> bytes(size_t(info.st_size));
  if (!fileio::ReadAll(file.get(), bytes.data(), bytes.size())) return flavors;
  // The result can be ignored because ParseScrap leaves flavors empty when it fails.
  ParseScrap(bytes.data(), bytes.size(), &flavors);
  return flavors;
}

bool WriteScrap(const std::vector<Flavor>& flavors) {
  if (failWriteAfter > 0 && --failWriteAfter == 0) return false;
  const std::string path = platform::ScrapFilePath();
  if (path.empty()) return false;
  const std::vector<uint8_t> bytes = FormatScrap(flavors);
  if (bytes.size() > kMaxScrapBytes) return false;
  fileio::Replacement how;
  // The temporary file sits in the same folder as the clipboard, and so under the same
  // permissions.
  how.temporaryPattern = path + ".XXXXXX";
  how.mode = 0600;  // the clipboard is the user's alone
  return fileio::ReplaceFile(path, bytes.data(), bytes.size(), how) == 0;
}

}  // namespace scrap

namespace platform {
std::string ScrapFilePath() {
  const std::string folder = scrap::ScrapFolder();
  return folder.empty() ? folder : folder + "/clipboard";
}
void FailScrapWriteAfter(int n) { scrap::failWriteAfter = n; }
}  // namespace platform
