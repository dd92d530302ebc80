// A host with the plug-in loaded, and what the icon family commands do in it as a script would:
// make families, hand them icon file bytes, move pictures in and out of PNG files.
//
// Values made through a session must be gone before Finish, which checks that the plug-in left
// nothing behind: the commands keep them inside a function that Finish runs after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Options.h"
#include "TextOut.h"
#include "host/Host.h"
#include "host/Value.h"

namespace iconqox {

class ScriptSession {
 public:
  explicit ScriptSession(const HostOptions& options) : host_(options.config), options_(options) {}
  ScriptSession(const ScriptSession&) = delete;
  ScriptSession& operator=(const ScriptSession&) = delete;

  // Loads the plug-in; false with a one-line reason.
  bool Start(std::string* error);
  // The command's status, or 3 with one line on err when objects, strings, handles, locks or
  // platform objects outlived the work, or the plug-in broke the host contract.
  int Finish(int status, const char* command, TextOut& err);
  host::Host& host() { return host_; }

  // "NewIconFamilyQOX".
  bool NewFamily(host::Value* family, std::string* error);
  // A family holding the icon file's bytes: a new family is closed (its empty handle goes) and
  // its Handle set to a new handle with the file's bytes, which the family then owns.
  bool OpenFamilyFile(const std::string& path, host::Value* family, std::string* error);

  int32_t LastError(const host::Value& family);
  bool SetBoolean(const host::Value& family, const std::string& property, bool value,
                  std::string* error);

 private:
  host::Host host_;
  HostOptions options_;
  std::vector<long> startCounts_;
};

// A PNG as a picture of the host's store, without alpha channel or mask (pictures handed to the
// plug-in are plain colour; masks come as pictures of their own).
bool LoadPicture(const std::string& path, host::Value* picture, std::string* error);
// The picture as PNG, its mask as the PNG's alpha.
bool SavePicture(const host::Value& picture, const std::string& path, std::string* error);
// "W x H" of a picture value.
std::string PictureSize(const host::Value& picture);
// Draws a grey mask (black = opaque) of the same size into the picture: into its mask, or into
// its alpha channel when it has one. False when either is no picture or the sizes differ.
bool MergeMask(const host::Value& picture, const host::Value& mask);

}  // namespace iconqox
