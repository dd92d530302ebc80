// iconqox copy and paste: an icon file onto the clipboard (IconFamilyQOX.PutOnScrap) and the
// clipboard's family into an icon file (NewIconFamilyQOXFromScrap, then the family's
// WriteFile). The clipboard is shared by every process of the user, so a copy in one run is
// pasted in another.

#include "CommandArguments.h"
#include "Commands.h"
#include "MakeFrom.h"
#include "ScriptSession.h"
#include "SessionCommand.h"

namespace iconqox {
namespace {

int RunCopy(ScriptSession& session, const std::string& file, TextOut& out, TextOut& err) {
  host::Value family;
  std::string error;
  if (!session.OpenFamilyFile(file, &family, &error)) {
    err << "iconqox copy: " << error << "\n";
    return 1;
  }
  host::CallResult put = session.host().Call(family, "PutOnScrap");
  const int32_t lastError = session.LastError(family);
  if (!put.ok || lastError != 0) {
    err << "iconqox copy: PutOnScrap of " << file << " failed (LastError " << lastError
        << (put.ok ? "" : ", " + put.error) << ")\n";
    return 1;
  }
  out << "copied " << file << " to the clipboard\n";
  return 0;
}

int RunPaste(ScriptSession& session, const std::string& path, TextOut& out, TextOut& err) {
  host::CallResult got = session.host().CallGlobal("NewIconFamilyQOXFromScrap");
  if (!got.ok || got.value.isNil()) {
    err << "iconqox paste: the clipboard holds no icon family"
        << (got.ok ? "" : ": " + got.error) << "\n";
    return 1;
  }
  int32_t written = 0;
  std::string error;
  if (!WriteWithWriteFile(session, got.value, path, &written, &error)) {
    err << "iconqox paste: " << error << "\n";
    return 1;
  }
  out << "wrote " << path << ": " << written << " bytes from the clipboard\n";
  return 0;
}

int RunOne(const char* command, const std::vector<std::string>& args, TextOut& out,
           TextOut& err, int (*run)(ScriptSession&, const std::string&, TextOut&, TextOut&)) {
  HostOptions options;
  CommandArguments parsed;
  if (!ParseCommandLine(command, args, {}, &options, &parsed, err)) return 2;
  if (parsed.positional.size() != 1) {
    err << "iconqox " << command << ": wants one icon file (iconqox " << command << " --help)\n";
    return 2;
  }
  return RunInSession(command, options, err, [&](ScriptSession& session) {
    return run(session, parsed.positional[0], out, err);
  });
}

}  // namespace

int Copy(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  return RunOne("copy", args, out, err, &RunCopy);
}

int Paste(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  return RunOne("paste", args, out, err, &RunPaste);
}

}  // namespace iconqox
