// iconqox render: one picture of an icon file at a wanted width, as Icon, IconImage or IconMask
// give it, saved as PNG.

#include "CommandArguments.h"
#include "Commands.h"
#include "ScriptSession.h"
#include "SessionCommand.h"

namespace iconqox {
namespace {

// Pictures above this side cost more memory than a 32-bit process can be sure to have.
constexpr long kMaxRenderWidth = 4096;

// A checked command line, filled by ParseRender and used by RunRender. method holds the script
// method's name, not the --what word, and stays Icon when --what is absent.
struct RenderRequest {
  std::string file, out;
  int32_t width = 0;
  std::string method = "Icon";
};

// Takes what ParseHostOptions left over and stops at the first problem, in the order file,
// --width, --out, --what.
bool ParseRender(const std::vector<std::string>& rest, RenderRequest* request,
                 std::string* error) {
  CommandArguments args;
  if (!ParseCommandArguments(rest, {{"--width", true}, {"--out", true}, {"--what", true}},
                             &args, error)) {
    return false;
  }
  if (args.positional.size() != 1) {
    *error = args.positional.empty() ? "which icon file? (iconqox render FILE.icns ...)"
                                     : "one icon file only; also got \"" + args.positional[1] + "\"";
    return false;
  }
  request->file = args.positional[0];
  const std::string* width = args.Last("--width");
  long value = 0;
  if (width == nullptr) {
    *error = "--width is required";
    return false;
  }
  // The upper limit also makes the narrowing to int32_t below lossless.
  if (!ParseWholeNumber(*width, 1, kMaxRenderWidth, &value)) {
    *error = "--width wants a whole number from 1 to " + std::to_string(kMaxRenderWidth) +
             "; not \"" + *width + "\"";
    return false;
  }
  request->width = int32_t(value);
  const std::string* out = args.Last("--out");
  if (out == nullptr || out->empty()) {
    *error = "--out is required (the PNG file to write)";
    return false;
  }
  request->out = *out;
  if (const std::string* what = args.Last("--what")) {
    if (*what == "icon") {
      request->method = "Icon";
    } else if (*what == "image") {
      request->method = "IconImage";
    } else if (*what == "mask") {
      request->method = "IconMask";
    } else {
      *error = "--what wants icon, image or mask; not \"" + *what + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

int RunRender(ScriptSession& session, const RenderRequest& request, TextOut& out,
              TextOut& err) {
  host::Value family;
  std::string error;
  if (!session.OpenFamilyFile(request.file, &family, &error)) {
    err << "iconqox render: " << error << "\n";
    return 1;
  }
  const std::string call = request.method + "(" + std::to_string(request.width) + ")";
  host::CallResult got = session.host().Call(family, request.method, {host::Int(request.width)});
  if (!got.ok) {
    err << "iconqox render: " << call << " failed: " << got.error << "\n";
    return 1;
  }
  if (got.value.isNil()) {
    err << "iconqox render: no " << (request.method == "IconMask" ? "mask" : "icon")
        << " at width " << request.width << " in " << request.file << " (" << call
        << " gave nil, LastError " << session.LastError(family) << ")\n";
    return 1;
  }
  if (!SavePicture(got.value, request.out, &error)) {
    err << "iconqox render: " << error << "\n";
    return 1;
  }
  out << "wrote " << request.out << ": " << call << ", " << PictureSize(got.value) << "\n";
  return 0;
}

}  // namespace

int Render(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  std::vector<std::string> rest;
  RenderRequest request;
  std::string error;
  if (!ParseHostOptions(args, &options, &rest, &error) || !ParseRender(rest, &request, &error)) {
    err << "iconqox render: " << error << "\n";
    return 2;
  }
  return RunInSession("render", options, err, [&](ScriptSession& session) {
    return RunRender(session, request, out, err);
  });
}

}  // namespace iconqox
