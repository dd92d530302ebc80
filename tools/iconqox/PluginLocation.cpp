/*
 * Finds the running executable through /proc/self/exe and probes for the plug-in relative to its
 * folder, so the working directory plays no part.
 */
#include "PluginLocation.h"

#include <limits.h>
#include <unistd.h>

namespace iconqox {

std::string DefaultPluginPath() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return ICON_DEFAULT_PLUGIN;
  // readlink writes no terminating null, so its length has to bound the string.
  std::string folder(self, size_t(length));
  folder.resize(folder.find_last_of('/'));
  const std::string installed = folder + "/../lib/iconqox/IconPlugin.so";
  const std::string built = folder + "/../plugin/IconPlugin.so";
  if (::access(installed.c_str(), F_OK) == 0) return installed;
  if (::access(built.c_str(), F_OK) == 0) return built;
  return installed;
}

}  // namespace iconqox
