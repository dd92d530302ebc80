// How every command that works in a script session starts and ends it.
#pragma once

#include <string>

#include "Options.h"
#include "ScriptSession.h"
#include "TextOut.h"

namespace iconqox {

// Starts a session with the options and runs the command in it: Finish's status on what run
// gives, or 1 with "iconqox COMMAND: reason" on err when the plug-in does not load. Values run
// makes are gone by the time Finish counts what is left.
template <class Run>
int RunInSession(const char* command, const HostOptions& options, TextOut& err, Run run) {
  ScriptSession session(options);
  std::string error;
  if (!session.Start(&error)) {
    err << "iconqox " << command << ": " << error << "\n";
    return 1;
  }
  return session.Finish(run(session), command, err);
}

}  // namespace iconqox
