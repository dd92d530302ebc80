// The custom-icon commands. Without --finder no Finder runs in the tool's process, so the
// Finder update gives the status of the process search (-600); with it, a Finder stand-in is
// started first and the events it received are listed.
#include "CustomIconCommands.h"

#include <ostream>

#include "AliasManager.h"
#include "CommandArguments.h"
#include "ProcessManager.h"
#include "ScriptSession.h"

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
};

bool Parse(const char* name, const std::vector<std::string>& args, size_t positional,
           const std::vector<KnownOption>& known, Request* request, std::ostream& err) {
  std::vector<std::string> rest;
  std::string error;
  std::vector<KnownOption> all = known;
  all.push_back({"--finder", false});
  if (!ParseHostOptions(args, &request->options, &rest, &error) ||
      !ParseCommandArguments(rest, all, &request->parsed, &error)) {
    err << "iconqox " << name << ": " << error << "\n";
    return false;
  }
  if (request->parsed.positional.size() != positional) {
    err << "iconqox " << name << ": wants " << (positional == 1 ? "PATH" : "PATH FILE.icns")
        << " (iconqox " << name << " --help)\n";
    return false;
  }
  return true;
}

// The method's status, then what the Finder stand-in received.
int Report(const char* name, int32_t status, const ProcessSerialNumber* finder,
           std::ostream& out) {
  out << name << ": status " << status << "\n";
  if (finder) {
    for (const platform::ReceivedAppleEvent& event : platform::EventsReceivedBy(*finder)) {
      out << "Finder received " << Code(event.eventClass) << "/" << Code(event.eventID);
      auto object = event.parameters.find(FourCC("----"));
      std::string path;
      if (object != event.parameters.end() &&
          platform::PathFromAliasRecord(object->second.second.data(),
                                        object->second.second.size(), path))
        out << " for " << path;
      out << "\n";
    }
  }
  return status == 0 ? 0 : 1;
}

// Runs the method on the item at path in a fresh host; family, when given, is an icon file
// read into an IconFamilyQOX first.
int Run(const char* name, const Request& request, const char* method, const std::string* family,
        std::ostream& out, std::ostream& err) {
  ScriptSession session(request.options);
  std::string error;
  if (!session.Start(&error)) {
    err << "iconqox " << name << ": " << error << "\n";
    return 1;
  }
  ProcessSerialNumber finder{};
  const bool withFinder = request.parsed.Has("--finder");
  if (withFinder) finder = platform::StartFinderStandIn();
  int status = 1;
  {
    host::Value item = session.host().NewFolderItem(request.parsed.positional[0]);
    std::vector<host::Arg> args;
    host::Value icon;
    bool ready = true;
    if (family) {
      ready = session.OpenFamilyFile(*family, &icon, &error);
      if (!ready) err << "iconqox " << name << ": " << error << "\n";
      args = {icon, host::Value::Boolean(request.parsed.Has("--compat"))};
    }
    if (ready) {
      host::CallResult result = session.host().Call(item, method, args);
      if (!result.ok) {
        err << "iconqox " << name << ": " << method << " failed: " << result.error << "\n";
      } else {
        status = Report(name, result.value.integer(), withFinder ? &finder : nullptr, out);
      }
    }
  }
  if (withFinder) platform::StopStandInProcess(finder);
  return session.Finish(status, name, err);
}

}  // namespace

int SetIcon(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Request request;
  if (!Parse("set-icon", args, 2, {{"--compat", false}}, &request, err)) return 2;
  return Run("set-icon", request, "AddCustomIconQOX", &request.parsed.positional[1], out, err);
}

int RemoveIcon(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Request request;
  if (!Parse("remove-icon", args, 1, {}, &request, err)) return 2;
  return Run("remove-icon", request, "RemoveCustomIconFromFileQOX", nullptr, out, err);
}

int FinderUpdate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Request request;
  if (!Parse("finder-update", args, 1, {}, &request, err)) return 2;
  return Run("finder-update", request, "FinderUpdateQOX", nullptr, out, err);
}

}  // namespace iconqox
