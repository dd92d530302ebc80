// iconqox file-icon: one path at one width into OUT.png, or many paths at many widths into a
// folder (DIR/<name>-<W>.png, <name>-image<W>.png, <name>-mask<W>.png, <name> the item's own
// name). A bad path is reported and the rest go on, with exit status 1 at the end.
#include "FileIconCommand.h"

#include <sys/stat.h>

#include <set>

#include "Batch.h"
#include "CommandArguments.h"
#include "IconReferences.h"
#include "ScriptSession.h"
#include "SessionCommand.h"

namespace iconqox {
namespace {

// Pictures above this side cost more memory than a 32-bit process can be sure to have.
constexpr long kMaxFileIconWidth = 4096;

struct FileIconRequest {
  std::vector<std::string> paths;
  std::vector<int32_t> widths;
  std::string out;     // the PNG of the one-path form
  std::string folder;  // the folder of the many-path form; empty for the one-path form
  std::string method = "IconQOX";
  std::string prefix;  // "" for icon, "image", "mask"
};

bool ParseWhat(const CommandArguments& args, FileIconRequest* request, std::string* error) {
  const std::string* what = args.Last("--what");
  if (what == nullptr || *what == "icon") return true;
  if (*what == "image") {
    request->method = "IconImageQOX";
  } else if (*what == "mask") {
    request->method = "IconMaskQOX";
  } else {
    *error = "--what wants icon, image or mask; not \"" + *what + "\"";
    return false;
  }
  request->prefix = *what;
  return true;
}

bool ParseFileIcon(const std::vector<std::string>& rest, FileIconRequest* request,
                   std::string* error) {
  CommandArguments args;
  if (!ParseCommandArguments(rest, {{"--what", true}, {"--width", true}, {"--out", true}}, &args,
                             error) ||
      !ParseWhat(args, request, error)) {
    return false;
  }
  if (const std::string* folder = args.Last("--out")) {
    if (folder->empty()) {
      *error = "--out wants a folder for the PNG files";
      return false;
    }
    if (args.positional.empty()) {
      *error = "which files or folders? (iconqox file-icon PATH... --width W --out DIR)";
      return false;
    }
    for (const GivenOption& option : args.options) {
      if (option.name == "--width" &&
          !ParseWidthList("--width", option.value, kMaxFileIconWidth, &request->widths, error)) {
        return false;
      }
    }
    if (request->widths.empty()) {
      *error = "--width is required with --out";
      return false;
    }
    request->paths = args.positional;
    request->folder = *folder;
    return true;
  }
  if (args.Has("--width")) {
    *error = "--width goes with --out DIR; one path takes PATH WIDTH OUT.png";
    return false;
  }
  if (args.positional.size() != 3) {
    *error = "wants PATH WIDTH OUT.png or PATH... --width W --out DIR (iconqox file-icon --help)";
    return false;
  }
  long width = 0;
  if (!ParseWholeNumber(args.positional[1], 1, kMaxFileIconWidth, &width)) {
    *error = "WIDTH wants a whole number from 1 to " + std::to_string(kMaxFileIconWidth) +
             "; not \"" + args.positional[1] + "\"";
    return false;
  }
  request->paths = {args.positional[0]};
  request->widths = {int32_t(width)};
  request->out = args.positional[2];
  return true;
}

// The item's own name: "a/b.txt" gives "b.txt", "a/folder/" gives "folder".
std::string ItemName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of('/');
  const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  return name.empty() ? "root" : name;
}

// One picture of one path saved to png; false with the reason.
bool SaveOne(ScriptSession& session, const FileIconRequest& request, const std::string& path,
             int32_t width, const std::string& png, TextOut& out, std::string* error) {
  const std::string call = request.method + "(" + std::to_string(width) + ")";
  host::CallResult got;
  {
    host::Value item = session.host().NewFolderItem(path);
    got = session.host().Call(item, request.method, {host::Int(width)});
  }
  if (!got.ok) {
    *error = path + ": " + call + " failed: " + got.error;
    return false;
  }
  if (got.value.isNil()) {
    *error = call + " of " + path + " gave nil";
    return false;
  }
  if (!SavePicture(got.value, png, error)) return false;
  out << "wrote " << png << ": " << call << " of " << path << ", " << PictureSize(got.value)
      << "\n";
  return true;
}

bool Exists(const std::string& path, std::string* error) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return true;
  *error = "no such file or folder: " + path;
  return false;
}

int RunFileIcon(ScriptSession& session, const FileIconRequest& request, TextOut& out,
                TextOut& err) {
  std::string error;
  if (request.folder.empty()) {
    if (Exists(request.paths[0], &error) &&
        SaveOne(session, request, request.paths[0], request.widths[0], request.out, out, &error)) {
      return 0;
    }
    err << "iconqox file-icon: " << error << "\n";
    return 1;
  }
  if (!MakeFolder(request.folder, &error)) {
    err << "iconqox file-icon: " << error << "\n";
    return 1;
  }
  int status = 0;
  Progress progress("file-icon", request.paths.size());
  std::set<std::string> names;  // two items of one name would overwrite each other's pictures
  for (size_t i = 0; i < request.paths.size(); ++i) {
    const std::string& path = request.paths[i];
    progress.Show(i, path);
    TextOut written;
    bool ok = Exists(path, &error);
    if (ok && !names.insert(ItemName(path)).second) {
      error = path + ": an earlier item has the name " + ItemName(path) +
              "; its pictures would replace that item's, so it is skipped";
      ok = false;
    }
    for (size_t w = 0; ok && w < request.widths.size(); ++w) {
      const std::string png = request.folder + "/" + ItemName(path) + "-" + request.prefix +
                              std::to_string(request.widths[w]) + ".png";
      ok = SaveOne(session, request, path, request.widths[w], png, written, &error);
    }
    progress.Clear();
    out << written.str();
    if (!ok) {
      err << "iconqox file-icon: " << error << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace

int FileIcon(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  std::vector<std::string> rest;
  FileIconRequest request;
  std::string error;
  if (!ParseHostOptions(args, &options, &rest, &error) || !ParseFileIcon(rest, &request, &error)) {
    err << "iconqox file-icon: " << error << "\n";
    return 2;
  }
  // The system icons are made on first use and kept for the process: made before the session
  // starts counting what is left behind.
  IconRef system = nullptr;
  if (GetIconRef(0, 0, kGenericFolderIcon, &system) == noErr) ReleaseIconRef(system);
  return RunInSession("file-icon", options, err, [&](ScriptSession& session) {
    return RunFileIcon(session, request, out, err);
  });
}

}  // namespace iconqox
