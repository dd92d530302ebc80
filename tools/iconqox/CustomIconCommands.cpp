// The custom-icon commands, over one path or many. Without --finder no Finder runs in the
// tool's process, so the Finder update gives the status of the process search (-600); with
// it, a Finder stand-in is started first and the events it received are listed after each
// path.
#include "CustomIconCommands.h"

#include <sys/stat.h>


#include "AliasManager.h"
#include "Batch.h"
#include "CommandArguments.h"
#include "ProcessManager.h"
#include "ScriptSession.h"
#include "SessionCommand.h"

namespace iconqox {
namespace {

std::string Code(uint32_t code) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char(code >> shift);
  return s;
}

struct Request {
  HostOptions options;
  CommandArguments parsed;
  std::vector<std::string> paths;
  std::string family;  // set-icon's icon file; empty for the others
};

// set-icon takes PATH... FILE.icns, the others PATH...
bool Parse(const char* name, const std::vector<std::string>& args, bool withFamily,
           const std::vector<KnownOption>& known, Request* request, TextOut& err) {
  std::vector<KnownOption> all = known;
  all.push_back({"--finder", false});
  if (!ParseCommandLine(name, args, all, &request->options, &request->parsed, err)) return false;
  request->paths = request->parsed.positional;
  if (withFamily && !request->paths.empty()) {
    request->family = request->paths.back();
    request->paths.pop_back();
  }
  if (request->paths.empty()) {
    err << "iconqox " << name << ": wants " << (withFamily ? "PATH... FILE.icns" : "PATH...")
        << " (iconqox " << name << " --help)\n";
    return false;
  }
  return true;
}

// What the Finder stand-in received since the first `from` events, one line each.
size_t ListFinderEvents(const ProcessSerialNumber& finder, size_t from, TextOut& out) {
  const std::vector<platform::ReceivedAppleEvent> events = platform::EventsReceivedBy(finder);
  for (size_t i = from; i < events.size(); ++i) {
    const platform::ReceivedAppleEvent& event = events[i];
    out << "Finder received " << Code(event.eventClass) << "/" << Code(event.eventID);
    auto object = event.parameters.find(FourCC("----"));
    std::string path;
    if (object != event.parameters.end() &&
        platform::PathFromAliasRecord(object->second.second.data(), object->second.second.size(),
                                      path))
      out << " for " << path;
    out << "\n";
  }
  return events.size();
}

// The method on one path; its status line goes to out, a one-line error to err when it fails.
bool RunOnPath(ScriptSession& session, const char* name, const char* method,
               const std::vector<host::Arg>& args, const std::string& path, bool many,
               TextOut& out, TextOut& err) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    err << "iconqox " << name << ": no such file or folder: " << path << "\n";
    return false;
  }
  host::CallResult result;
  {
    host::Value item = session.host().NewFolderItem(path);
    result = session.host().Call(item, method, args);
  }
  if (!result.ok) {
    err << "iconqox " << name << ": " << path << ": " << method << " failed: " << result.error
        << "\n";
    return false;
  }
  const int32_t status = result.value.integer();
  out << name << (many ? " " + path : std::string()) << ": status " << status << "\n";
  if (status != 0) {
    err << "iconqox " << name << ": " << path << ": " << method << " gave status " << status
        << "\n";
  }
  return status == 0;
}

// Runs the method on every path in one host; set-icon's icon file is read into an
// IconFamilyQOX once, first.
int RunAll(ScriptSession& session, const char* name, const Request& request, const char* method,
           TextOut& out, TextOut& err) {
  std::vector<host::Arg> args;
  host::Value icon;
  std::string error;
  if (!request.family.empty()) {
    if (!session.OpenFamilyFile(request.family, &icon, &error)) {
      err << "iconqox " << name << ": " << error << "\n";
      return 1;
    }
    args = {icon, host::Value::Boolean(request.parsed.Has("--compat"))};
  }
  const bool withFinder = request.parsed.Has("--finder");
  ProcessSerialNumber finder{};
  if (withFinder) finder = platform::StartFinderStandIn();
  size_t eventsListed = 0;
  const bool many = request.paths.size() > 1;
  int status = 0;
  Progress progress(name, request.paths.size());
  for (size_t i = 0; i < request.paths.size(); ++i) {
    progress.Show(i, request.paths[i]);
    TextOut report, problem;
    const bool ok =
        RunOnPath(session, name, method, args, request.paths[i], many, report, problem);
    if (withFinder) eventsListed = ListFinderEvents(finder, eventsListed, report);
    progress.Clear();
    out << report.str();
    out.Flush();
    err << problem.str();
    if (!ok) status = 1;
  }
  if (withFinder) platform::StopStandInProcess(finder);
  return status;
}

int Run(const char* name, const Request& request, const char* method, TextOut& out,
        TextOut& err) {
  return RunInSession(name, request.options, err, [&](ScriptSession& session) {
    return RunAll(session, name, request, method, out, err);
  });
}

}  // namespace

int SetIcon(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  Request request;
  if (!Parse("set-icon", args, true, {{"--compat", false}}, &request, err)) return 2;
  return Run("set-icon", request, "AddCustomIconQOX", out, err);
}

int RemoveIcon(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  Request request;
  if (!Parse("remove-icon", args, false, {}, &request, err)) return 2;
  return Run("remove-icon", request, "RemoveCustomIconFromFileQOX", out, err);
}

int FinderUpdate(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  Request request;
  if (!Parse("finder-update", args, false, {}, &request, err)) return 2;
  return Run("finder-update", request, "FinderUpdateQOX", out, err);
}

}  // namespace iconqox
