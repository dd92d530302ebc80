// iconqox convert: render over many files and widths at once. Each file's Icon(W) (or
// IconImage, IconMask) is saved as OUT/<name>-<W>.png (<name>-image<W>, <name>-mask<W>); a bad
// file is reported and the rest go on, with exit status 1 at the end.
#include <set>

#include "Batch.h"
#include "CommandArguments.h"
#include "Commands.h"
#include "ScriptSession.h"
#include "SessionCommand.h"

namespace iconqox {
namespace {

// Pictures above this side cost more memory than a 32-bit process can be sure to have.
constexpr long kMaxWidth = 4096;

// method and prefix are set as a pair, since one picks the picture and the other names its file;
// the defaults serve when --what is absent.
struct ConvertRequest {
  std::vector<std::string> files;
  std::vector<int32_t> widths;
  std::string folder;
  std::string method = "Icon";
  std::string prefix;  // "" for icon, "image", "mask"
};

bool ParseConvert(const std::vector<std::string>& rest, ConvertRequest* request,
                  std::string* error) {
  CommandArguments args;
  if (!ParseCommandArguments(rest, {{"--width", true}, {"--out", true}, {"--what", true}}, &args,
                             error)) {
    return false;
  }
  if (args.positional.empty()) {
    *error = "which icon files? (iconqox convert FILE.icns... --width W --out DIR)";
    return false;
  }
  request->files = args.positional;
  for (const GivenOption& option : args.options) {
    // Repeated --width options add up: "--width 16 --width 32,64" gives 16, 32 and 64. For --out
    // and --what the last one wins.
    if (option.name == "--width" &&
        !ParseWidthList("--width", option.value, kMaxWidth, &request->widths, error)) {
      return false;
    }
  }
  // A list that parses adds at least one width, so an empty vector here means that --width was
  // never given.
  if (request->widths.empty()) {
    *error = "--width is required";
    return false;
  }
  const std::string* out = args.Last("--out");
  if (out == nullptr || out->empty()) {
    *error = "--out is required (the folder for the PNG files)";
    return false;
  }
  request->folder = *out;
  if (const std::string* what = args.Last("--what")) {
    if (*what == "image") {
      request->method = "IconImage";
      request->prefix = "image";
    } else if (*what == "mask") {
      request->method = "IconMask";
      request->prefix = "mask";
    } else if (*what != "icon") {
      *error = "--what wants icon, image or mask; not \"" + *what + "\"";
      return false;
    }
  }
  return true;
}

// One file at every width; false with the reason at the first failure.
bool ConvertFile(ScriptSession& session, const ConvertRequest& request, const std::string& file,
                 TextOut& out, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(file, &bytes, error)) return false;
  bytes.clear();
  host::Value family;
  if (!session.OpenFamilyFile(file, &family, error)) return false;
  for (int32_t width : request.widths) {
    const std::string call = request.method + "(" + std::to_string(width) + ")";
    host::CallResult got = session.host().Call(family, request.method, {host::Int(width)});
    if (!got.ok) {
      *error = file + ": " + call + " failed: " + got.error;
      return false;
    }
    if (got.value.isNil()) {
      *error = file + ": no " + (request.prefix == "mask" ? "mask" : "icon") + " at width " +
               std::to_string(width) + " (" + call + " gave nil, LastError " +
               std::to_string(session.LastError(family)) + ")";
      return false;
    }
    const std::string path = request.folder + "/" + FileStem(file) + "-" + request.prefix +
                             std::to_string(width) + ".png";
    if (!SavePicture(got.value, path, error)) return false;
    out << "wrote " << path << ": " << call << ", " << PictureSize(got.value) << "\n";
  }
  return true;
}

int RunConvert(ScriptSession& session, const ConvertRequest& request, TextOut& out,
               TextOut& err) {
  std::string error;
  if (!MakeFolder(request.folder, &error)) {
    err << "iconqox convert: " << error << "\n";
    return 1;
  }
  int status = 0;
  Progress progress("convert", request.files.size());
  std::set<std::string> stems;  // two files of one name would overwrite each other's pictures
  for (size_t i = 0; i < request.files.size(); ++i) {
    progress.Show(i, request.files[i]);
    TextOut written;
    bool ok = stems.insert(FileStem(request.files[i])).second;
    if (!ok) {
      error = request.files[i] + ": an earlier file has the name " + FileStem(request.files[i]) +
              "; its pictures would replace that file's, so it is skipped";
    } else {
      ok = ConvertFile(session, request, request.files[i], written, &error);
    }
    progress.Clear();
    out << written.str();
    if (!ok) {
      err << "iconqox convert: " << error << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace

int Convert(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  std::vector<std::string> rest;
  ConvertRequest request;
  std::string error;
  if (!ParseHostOptions(args, &options, &rest, &error) || !ParseConvert(rest, &request, &error)) {
    err << "iconqox convert: " << error << "\n";
    return 2;
  }
  return RunInSession("convert", options, err, [&](ScriptSession& session) {
    return RunConvert(session, request, out, err);
  });
}

}  // namespace iconqox
