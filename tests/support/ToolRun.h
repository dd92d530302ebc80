// The command-line tool iconqox run as a subprocess, the way a script author runs it: its
// standard output, standard error and exit status.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the tool did not exit normally
  std::string out, err;
  long errLines() const;
};

// iconqox from the build's bin folder, each argument passed as one word.
ToolRun RunIconqox(const std::vector<std::string>& args);
// The same with NAME=value settings added to its environment.
ToolRun RunIconqoxWith(const std::vector<std::string>& environment,
                       const std::vector<std::string>& args);

}  // namespace testsupport
