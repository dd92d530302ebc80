#include "FileInformation.h"

#include "CustomIcons.h"
#include "FileForks.h"

namespace iconrefs {

Handle CustomIconFamily(const std::string& path) {
  IconFamilyHandle family = nullptr;
  if (platform::CopyCustomIconFamily(path.c_str(), &family) != noErr) return nullptr;
  return family;
}

OSType FinderFileType(const FSSpec& spec) {
  FInfo info;
  if (FSpGetFInfo(&spec, &info) != noErr) return 0;
  // Files without Finder information answer zeros; a type of blanks or '????' says nothing.
  if (info.fdType == FourCC("    ") || info.fdType == FourCC("????")) return 0;
  return info.fdType;
}

}  // namespace iconrefs
