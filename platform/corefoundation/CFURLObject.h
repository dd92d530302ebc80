// A URL names a file-system path, absolute or relative, and says whether it is a directory.
#pragma once

#include <string>

#include "CFObject.h"

struct __CFURL : platform::cf::Object {
  __CFURL(std::string p, bool directory)
      : Object(platform::cf::kURLTypeID), path(std::move(p)), isDirectory(directory) {}
  std::string path;  // no trailing slash, except for the root
  bool isDirectory;
};
