// FNNotify: there is no Finder here to watch folders, so notifications are kept for tests.
#include <exception>

#include "FileForks.h"

namespace {

std::vector<platform::FileNotification>& Sent() {
  static std::vector<platform::FileNotification> sent;
  return sent;
}

}  // namespace

extern "C" OSStatus FNNotify(const FSRef* ref, FNMessage message, OptionBits flags) try {
  std::string path;
  if (!platform::PathFromFSRef(ref, path)) return paramErr;
  Sent().push_back(platform::FileNotification{path, message, flags});
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

namespace platform {
std::vector<FileNotification> TakeFileNotifications() {
  std::vector<FileNotification> taken;
  taken.swap(Sent());
  return taken;
}
}  // namespace platform
