#include "FileIconCommand.h"

#include <sys/stat.h>

#include <ostream>

#include "CommandArguments.h"
#include "IconReferences.h"
#include "ScriptSession.h"

namespace iconqox {
namespace {

// Pictures above this side cost more memory than a 32-bit process can be sure to have.
constexpr long kMaxFileIconWidth = 4096;

struct FileIconRequest {
  std::string path, out;
  int32_t width = 0;
  std::string method = "IconQOX";
};

bool ParseFileIcon(const std::vector<std::string>& rest, FileIconRequest* request,
                   std::string* error) {
  CommandArguments args;
  if (!ParseCommandArguments(rest, {{"--what", true}}, &args, error)) return false;
  if (args.positional.size() != 3) {
    *error = "wants PATH WIDTH OUT.png (iconqox file-icon --help)";
    return false;
  }
  request->path = args.positional[0];
  long width = 0;
  if (!ParseWholeNumber(args.positional[1], 1, kMaxFileIconWidth, &width)) {
    *error = "WIDTH wants a whole number from 1 to " + std::to_string(kMaxFileIconWidth) +
             "; not \"" + args.positional[1] + "\"";
    return false;
  }
  request->width = int32_t(width);
  request->out = args.positional[2];
  if (const std::string* what = args.Last("--what")) {
    if (*what == "icon") {
      request->method = "IconQOX";
    } else if (*what == "image") {
      request->method = "IconImageQOX";
    } else if (*what == "mask") {
      request->method = "IconMaskQOX";
    } else {
      *error = "--what wants icon, image or mask; not \"" + *what + "\"";
      return false;
    }
  }
  return true;
}

int RunFileIcon(ScriptSession& session, const FileIconRequest& request, std::ostream& out,
                std::ostream& err) {
  const std::string call = request.method + "(" + std::to_string(request.width) + ")";
  host::CallResult got;
  {
    host::Value item = session.host().NewFolderItem(request.path);
    got = session.host().Call(item, request.method, {host::Int(request.width)});
  }
  if (!got.ok) {
    err << "iconqox file-icon: " << call << " failed: " << got.error << "\n";
    return 1;
  }
  if (got.value.isNil()) {
    err << "iconqox file-icon: " << call << " of " << request.path << " gave nil\n";
    return 1;
  }
  std::string error;
  if (!SavePicture(got.value, request.out, &error)) {
    err << "iconqox file-icon: " << error << "\n";
    return 1;
  }
  out << "wrote " << request.out << ": " << call << " of " << request.path << ", "
      << PictureSize(got.value) << "\n";
  return 0;
}

}  // namespace

int FileIcon(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  HostOptions options;
  std::vector<std::string> rest;
  FileIconRequest request;
  std::string error;
  if (!ParseHostOptions(args, &options, &rest, &error) || !ParseFileIcon(rest, &request, &error)) {
    err << "iconqox file-icon: " << error << "\n";
    return 2;
  }
  struct stat info;
  if (stat(request.path.c_str(), &info) != 0) {
    err << "iconqox file-icon: no such file or folder: " << request.path << "\n";
    return 1;
  }
  // The system icons are made on first use and kept for the process: made before the session
  // starts counting what is left behind.
  IconRef system = nullptr;
  if (GetIconRef(0, 0, kGenericFolderIcon, &system) == noErr) ReleaseIconRef(system);
  ScriptSession session(options);
  if (!session.Start(&error)) {
    err << "iconqox file-icon: " << error << "\n";
    return 1;
  }
  return session.Finish(RunFileIcon(session, request, out, err), "file-icon", err);
}

}  // namespace iconqox
