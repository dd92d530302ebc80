/*
 * Builds one shell command line out of quoted words, runs it through popen, and collects standard
 * output from the pipe and standard error from a temporary file that is deleted once read.
 * RunIconqox takes the same path with no environment settings. A failed start is reported to the
 * running test and leaves status at -1.
 */
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace testsupport {
namespace {

std::string ShellWord(const std::string& word) {
  std::string quoted = "'";
  // Inside single quotes the shell takes all but the quote itself literally, so a quote closes the
  // word, adds an escaped one and opens it again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

long ToolRun::errLines() const { return long(std::count(err.begin(), err.end(), '\n')); }

ToolRun RunIconqox(const std::vector<std::string>& args) { return RunIconqoxWith({}, args); }

ToolRun RunIconqoxWith(const std::vector<std::string>& environment,
                       const std::vector<std::string>& args) {
  std::string command;
  for (const std::string& setting : environment) command += ShellWord(setting) + " ";
  if (!environment.empty()) command = "env " + command;
  // iconqox sits in the build's bin folder, next to the fixtures folder.
  command += ShellWord(std::string(ICON_FIXTURE_DIR) + "/../bin/iconqox");
  for (const std::string& arg : args) command += " " + ShellWord(arg);
  // One stderr file per call and process: ctest runs the tool tests side by side.
  static int calls = 0;
  const std::string errFile = testing::TempDir() + "iconqox-run-" + std::to_string(getpid()) +
                              "-" + std::to_string(++calls) + ".txt";
  ToolRun run;
  FILE* pipe = popen((command + " 2>" + ShellWord(errFile)).c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start " << command;
    return run;
  }
  std::array<char, 4096> buffer;
  size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), got);
  // Called after the pipe is drained, so the tool cannot hang on a full pipe, and its standard
  // error is complete before the file is read.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  {
    std::ifstream err(errFile, std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  }
  unlink(errFile.c_str());
  return run;
}

}  // namespace testsupport
