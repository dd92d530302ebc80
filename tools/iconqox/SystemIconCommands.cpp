// iconqox system-icon and register: the icon the system keeps for a file type and creator
// (IconQOX's Constructor(type, creator[, extension, mime])) drawn with DrawIconCGContext into a
// picture, and an icon file registered as that icon (IconFamilyQOX.Register). Registrations
// live as long as the process, so register draws the registered icon itself when asked.

#include "CommandArguments.h"
#include "Commands.h"
#include "CoreGraphics.h"
#include "ElementWalk.h"
#include "IconReferences.h"
#include "ScriptSession.h"
#include "SessionCommand.h"
#include "host/pictures/Picture.h"

namespace iconqox {
namespace {

// Bounds the pixel buffer as well as the picture: at 4096 the buffer takes 4096 x 4096 x 4 bytes,
// 64 MB. The accepted range also keeps every later cast of the width to int32_t exact.
constexpr long kMaxIconWidth = 4096;

// Counts bytes, not letters: a code with a trailing space such as "ZIP " passes if the shell kept
// the space, and a letter that UTF-8 writes in two bytes counts as two. The error text is set only
// on failure, so callers can chain checks with && and keep the first message.
bool FourCharacters(const std::string& what, const std::string& code, std::string* error) {
  if (code.size() == 4) return true;
  *error = what + " wants four characters, such as TEXT; not \"" + code + "\"";
  return false;
}

// The width is written only on success; on failure it keeps its old value and the message quotes
// the text as it was given.
bool ParseWidth(const std::string& text, int32_t* width, std::string* error) {
  long value = 0;
  if (!ParseWholeNumber(text, 1, kMaxIconWidth, &value)) {
    *error = "WIDTH wants a whole number from 1 to " + std::to_string(kMaxIconWidth) + "; not \"" +
             text + "\"";
    return false;
  }
  *width = int32_t(value);
  return true;
}

// The icon drawn by DrawIconCGContext into a clear width x width bitmap context, saved as PNG.
bool DrawIconToPng(ScriptSession& session, const host::Value& icon, int32_t width,
                   const std::string& path, std::string* error) {
  // Zero in every byte means fully transparent, so whatever the icon leaves undrawn comes out
  // clear. The context below draws straight into this memory, so the vector must neither be
  // resized nor go away while the context exists.
  std::vector<uint8_t> argb(size_t(width) * size_t(width) * 4, 0);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGContextRef context = CGBitmapContextCreate(argb.data(), size_t(width), size_t(width), 8,
                                               size_t(width) * 4, space,
                                               kCGImageAlphaPremultipliedFirst);
  // The context keeps its own hold on the colour space, so this one is given back at once, before
  // the null check, and the failure path has nothing left to free.
  CGColorSpaceRelease(space);
  if (context == nullptr) {
    *error = "no bitmap context of " + std::to_string(width) + " x " + std::to_string(width);
    return false;
  }
  const int32_t handle = int32_t(reinterpret_cast<uintptr_t>(context));
  // The origin is 0, 0 and the width is passed for both sides, so the icon is fitted to the whole
  // context. The context has to stay alive until this call returns.
  host::CallResult drawn = session.host().Call(
      icon, "DrawIconCGContext",
      {host::Int(handle), host::Int(0), host::Int(0), host::Int(width), host::Int(width),
       host::Int(0), host::Int(0), host::Int(0), host::Int(0)});
  // Released before the result is looked at, so success and failure both free it. The drawn pixels
  // stay behind in argb, which belongs to this function.
  CGContextRelease(context);
  if (!drawn.ok) {
    *error = "DrawIconCGContext failed: " + drawn.error;
    return false;
  }
  host::Picture* picture = host::Picture::Create(width, width, false);
  if (picture == nullptr) {
    *error = "no memory for a picture of " + std::to_string(width) + " x " + std::to_string(width);
    return false;
  }
  // Takes the one host reference that HostRelease gives back at the end. Nothing between the two
  // may return early, or the picture would stay in the host and be counted as left behind.
  picture->TakeFromPlugin();
  host::Picture* mask = picture->Mask(true);
  // One row of each is reused for the whole picture; WriteRow is handed a full row at a time.
  std::vector<host::Rgba> colour(static_cast<size_t>(width)), grey(static_cast<size_t>(width));
  for (int32_t y = 0; y < width; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = &argb[(size_t(y) * size_t(width) + size_t(x)) * 4];
      // The context stores colour multiplied by alpha, while the picture wants plain colour beside
      // a separate mask. This divides alpha out again, rounding to nearest: alpha 128 with a
      // stored 64 gives (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero, so such pixels
      // become black. A stored value is at most its alpha, which keeps the result within 255.
      auto straight = [&](uint8_t c) { return p[0] == 0 ? uint8_t(0) : uint8_t((c * 255 + p[0] / 2) / p[0]); };
      colour[size_t(x)] = host::Rgba{straight(p[1]), straight(p[2]), straight(p[3]), 255};
      // The mask runs the other way from alpha, black being opaque: alpha 255 gives 0, alpha 64
      // gives 191 and alpha 0 gives white.
      const uint8_t level = uint8_t(255 - p[0]);
      grey[size_t(x)] = host::Rgba{level, level, level, 255};
    }
    picture->WriteRow(0, y, width, colour.data());
    if (mask != nullptr) mask->WriteRow(0, y, width, grey.data());
  }
  // Without a mask nothing is saved, since the file would lose its transparency. SavePicture is
  // then never called, so the next line writes the message itself instead of replacing one.
  const bool saved = mask != nullptr && SavePicture(host::Value::Of(picture), path, error);
  if (mask == nullptr) *error = "no memory for the mask of the picture";
  picture->HostRelease();
  return saved;
}

// The system icons are made on first use and kept for the process: made before the session
// starts counting what is left behind.
void MakeSystemIcons() {
  IconRef system = nullptr;
  // Only the lookup matters here, so the reference is given back straight away. A failure is
  // passed over; the command reports its own when it asks for an icon.
  if (GetIconRef(0, 0, kGenericFolderIcon, &system) == noErr) ReleaseIconRef(system);
}

// The checked command line: by the time a session sees it, both codes have four characters and the
// width is in range.
struct SystemIconRequest {
  std::string type, creator, extension, mime, out;
  bool withNames = false;
  int32_t width = 0;
};

int RunSystemIcon(ScriptSession& session, const SystemIconRequest& request, TextOut& out,
                  TextOut& err) {
  std::vector<host::Arg> args = {host::Str(request.type), host::Str(request.creator)};
  if (request.withNames) {
    args.push_back(host::Str(request.extension));
    args.push_back(host::Str(request.mime));
  }
  host::CallResult made = session.host().New("IconQOX", args);
  std::string error;
  if (!made.ok || made.value.isNil()) {
    err << "iconqox system-icon: no icon for type " << request.type << " and creator "
        << request.creator << (made.ok ? "" : ": " + made.error) << "\n";
    return 1;
  }
  if (!DrawIconToPng(session, made.value, request.width, request.out, &error)) {
    err << "iconqox system-icon: " << error << "\n";
    return 1;
  }
  out << "wrote " << request.out << ": IconQOX(\"" << request.type << "\", \"" << request.creator
      << "\") drawn at " << request.width << " x " << request.width << "\n";
  return 0;
}

// An empty out means register without drawing; width then stays 0 and is not read.
struct RegisterRequest {
  std::string file, creator, type, out;
  int32_t width = 0;
};

int DrawRegistered(ScriptSession& session, const RegisterRequest& request, TextOut& out,
                   TextOut& err);

// The registration holds a copy of the family for the process; it is taken back at the end so
// that what the session counts as left behind is the plug-in's alone.
int RunRegister(ScriptSession& session, const RegisterRequest& request, TextOut& out,
                TextOut& err) {
  const int status = DrawRegistered(session, request, out, err);
  UnregisterIconRef(TypeCode(request.creator), TypeCode(request.type));
  return status;
}

int DrawRegistered(ScriptSession& session, const RegisterRequest& request, TextOut& out,
                   TextOut& err) {
  host::Value family;
  std::string error;
  if (!session.OpenFamilyFile(request.file, &family, &error)) {
    err << "iconqox register: " << error << "\n";
    return 1;
  }
  host::CallResult registered =
      session.host().Call(family, "Register", {host::Str(request.creator), host::Str(request.type)});
  if (!registered.ok || registered.value.isNil()) {
    err << "iconqox register: Register(\"" << request.creator << "\", \"" << request.type
        << "\") of " << request.file << " gave no icon (LastError " << session.LastError(family)
        << (registered.ok ? "" : ", " + registered.error) << ")\n";
    return 1;
  }
  out << "registered " << request.file << " as the icon of creator " << request.creator
      << " and type " << request.type << " for this process\n";
  if (request.out.empty()) return 0;
  // What the system now answers for the type and creator, not the object Register gave.
  host::CallResult made = session.host().New("IconQOX", {host::Str(request.type), host::Str(request.creator)});
  if (!made.ok || made.value.isNil()) {
    err << "iconqox register: no icon for type " << request.type << " after registering\n";
    return 1;
  }
  if (!DrawIconToPng(session, made.value, request.width, request.out, &error)) {
    err << "iconqox register: " << error << "\n";
    return 1;
  }
  out << "wrote " << request.out << ": IconQOX(\"" << request.type << "\", \"" << request.creator
      << "\") drawn at " << request.width << " x " << request.width << "\n";
  return 0;
}

}  // namespace

int SystemIcon(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  std::vector<std::string> rest;
  CommandArguments parsed;
  SystemIconRequest request;
  std::string error;
  bool ok = ParseHostOptions(args, &options, &rest, &error) &&
            ParseCommandArguments(rest, {{"--type", true}, {"--creator", true},
                                         {"--extension", true}, {"--mime", true}},
                                  &parsed, &error);
  if (ok && parsed.positional.size() != 2) {
    error = "wants --type T --creator C WIDTH OUT.png (iconqox system-icon --help)";
    ok = false;
  }
  if (ok && (!parsed.Has("--type") || !parsed.Has("--creator"))) {
    error = "--type and --creator are required";
    ok = false;
  }
  if (ok) {
    request.type = *parsed.Last("--type");
    request.creator = *parsed.Last("--creator");
    request.withNames = parsed.Has("--extension") || parsed.Has("--mime");
    if (parsed.Has("--extension")) request.extension = *parsed.Last("--extension");
    if (parsed.Has("--mime")) request.mime = *parsed.Last("--mime");
    request.out = parsed.positional[1];
    ok = FourCharacters("--type", request.type, &error) &&
         FourCharacters("--creator", request.creator, &error) &&
         ParseWidth(parsed.positional[0], &request.width, &error);
  }
  if (!ok) {
    err << "iconqox system-icon: " << error << "\n";
    return 2;
  }
  MakeSystemIcons();
  return RunInSession("system-icon", options, err, [&](ScriptSession& session) {
    return RunSystemIcon(session, request, out, err);
  });
}

int Register(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  std::vector<std::string> rest;
  CommandArguments parsed;
  RegisterRequest request;
  std::string error;
  bool ok = ParseHostOptions(args, &options, &rest, &error) &&
            ParseCommandArguments(rest, {}, &parsed, &error);
  if (ok && parsed.positional.size() != 3 && parsed.positional.size() != 5) {
    error = "wants FILE.icns CREATOR TYPE [WIDTH OUT.png] (iconqox register --help)";
    ok = false;
  }
  if (ok) {
    request.file = parsed.positional[0];
    request.creator = parsed.positional[1];
    request.type = parsed.positional[2];
    ok = FourCharacters("CREATOR", request.creator, &error) &&
         FourCharacters("TYPE", request.type, &error);
    if (ok && parsed.positional.size() == 5) {
      request.out = parsed.positional[4];
      ok = ParseWidth(parsed.positional[3], &request.width, &error);
    }
  }
  if (!ok) {
    err << "iconqox register: " << error << "\n";
    return 2;
  }
  MakeSystemIcons();
  return RunInSession("register", options, err, [&](ScriptSession& session) {
    return RunRegister(session, request, out, err);
  });
}

}  // namespace iconqox
