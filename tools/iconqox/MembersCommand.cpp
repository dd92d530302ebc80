// iconqox members: every member accessor and every alpha size of an icon file, read as a
// script reads them, one line each; with --out each picture read is saved as PNG.

#include "BackgroundSaves.h"
#include "Batch.h"
#include "CommandArguments.h"
#include "Commands.h"
#include "IconFamilyMethods.h"
#include "ScriptSession.h"
#include "SessionCommand.h"

namespace iconqox {
namespace {

// What Icon Services answers for every member of a family whose structure is unsound.
constexpr int32_t kParamErr = -50;

// One report line: name, present or absent with the size, LastError, and the file saved.
std::string Line(const std::string& name, const host::Value& picture, int32_t lastError,
                 const std::string& saved) {
  TextOut line;
  line << Padded{name, 20} << " "
       << Padded{picture.isNil() ? "absent" : "present " + PictureSize(picture), 20}
       << " LastError " << lastError;
  if (!saved.empty()) line << "  " << saved;
  line << "\n";
  return line.str();
}

int RunMembers(ScriptSession& session, const std::string& file, const std::string* folder,
               TextOut& out, TextOut& err) {
  host::Value family;
  std::string error;
  if (!session.OpenFamilyFile(file, &family, &error) ||
      (folder != nullptr && !MakeFolder(*folder, &error))) {
    err << "iconqox members: " << error << "\n";
    return 1;
  }
  // The report goes out whole, after every picture is saved, so a failure leaves one line only.
  TextOut report;
  bool everyCallRefused = true;  // stays true on a malformed family
  // Each picture is coded and written while the plug-in makes the next one. A call that fails
  // reports an earlier save's failure first, as if the saves had been made in turn.
  BackgroundSaves saves;
  auto save = [&](const host::Value& picture, const std::string& name, bool last,
                  std::string* saved) {
    if (folder == nullptr || picture.isNil()) return true;
    *saved = *folder + "/" + name + ".png";
    return saves.Save(picture, *saved, last, &error);
  };
  auto callFailed = [&](const std::string& message) {
    err << "iconqox members: " << (saves.Finish(&error) ? message : error) << "\n";
    return 1;
  };

  for (const char* accessor : kAccessorNames) {
    host::CallResult got = session.host().Call(family, accessor);
    if (!got.ok) return callFailed(accessor + std::string(" failed: ") + got.error);
    const int32_t lastError = session.LastError(family);
    everyCallRefused = everyCallRefused && lastError == kParamErr;
    std::string saved;
    if (!save(got.value, accessor, false, &saved)) {
      err << "iconqox members: " << error << "\n";
      return 1;
    }
    report << Line(accessor, got.value, lastError, saved);
  }
  for (int32_t size : kAlphaSizes) {
    const std::string call = "GetIconImage(" + std::to_string(size) + ")";
    host::Value pic, mask;
    host::CallResult got = session.host().Call(
        family, "GetIconImage", {host::Int(size), host::Ref(pic), host::Ref(mask)});
    if (!got.ok) return callFailed(call + " failed: " + got.error);
    const int32_t lastError = session.LastError(family);
    everyCallRefused = everyCallRefused && lastError == kParamErr;
    const bool found = got.value.boolean() && !pic.isNil() && !mask.isNil();
    if (!found) pic = host::Value();
    if (found && folder != nullptr && !MergeMask(pic, mask)) {
      return callFailed(call + " gave a mask that does not fit its image");
    }
    std::string saved;
    const bool last = size == kAlphaSizes[kAlphaSizeCount - 1];
    if (!save(pic, "GetIconImage" + std::to_string(size), last, &saved)) {
      err << "iconqox members: " << error << "\n";
      return 1;
    }
    report << Line(call, pic, lastError, saved);
  }
  if (!saves.Finish(&error)) {
    err << "iconqox members: " << error << "\n";
    return 1;
  }
  if (everyCallRefused) {
    err << "iconqox members: " << file << " is malformed: Icon Services refuses every member "
        << "(LastError " << kParamErr << ")\n";
    return 1;
  }
  out << report.str();
  return 0;
}

}  // namespace

int Members(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  CommandArguments parsed;
  if (!ParseCommandLine("members", args, {{"--out", true}}, &options, &parsed, err)) return 2;
  if (parsed.positional.size() != 1) {
    err << "iconqox members: "
        << (parsed.positional.empty() ? "which icon file? (iconqox members FILE.icns)"
                                      : "one icon file only; also got \"" + parsed.positional[1] + "\"")
        << "\n";
    return 2;
  }
  const std::string* folder = parsed.Last("--out");
  if (folder != nullptr && folder->empty()) {
    err << "iconqox members: --out wants a folder\n";
    return 2;
  }
  return RunInSession("members", options, err, [&](ScriptSession& session) {
    return RunMembers(session, parsed.positional[0], folder, out, err);
  });
}

}  // namespace iconqox
