// iconqox describe: what the plug-in registers with a host of a given version and kind.

#include "CommandArguments.h"
#include "Commands.h"
#include "Options.h"
#include "host/Describe.h"
#include "host/Host.h"

namespace iconqox {

int Describe(const std::vector<std::string>& args, TextOut& out, TextOut& err) {
  HostOptions options;
  CommandArguments parsed;
  if (!ParseCommandLine("describe", args, {}, &options, &parsed, err)) return 2;
  if (!parsed.positional.empty()) {
    err << "iconqox describe: unexpected argument \"" << parsed.positional.front() << "\"\n";
    return 2;
  }
  if (!options.versionGiven) {
    err << "iconqox describe: --host-version is required (a number, or none)\n";
    return 2;
  }
  host::Host host(options.config);
  host::LoadResult loaded = host.Load(options.pluginPath);
  if (!loaded) {
    err << "iconqox describe: " << loaded.error << "\n";
    return 1;
  }
  out << "plug-in         " << options.pluginPath << "\n";
  out << "host            version " << host::VersionText(options.config.version) << ", "
      << host::KindText(options.config.kind) << " application\n";
  out << host::DescribeRegistration(host.registration());
  return 0;
}

}  // namespace iconqox
