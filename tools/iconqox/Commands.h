// The commands of iconqox. Each takes the arguments after its name, writes its report to out
// and one-line errors to err, and returns the exit status.
#pragma once

#include <string>
#include <vector>

#include "TextOut.h"

namespace iconqox {

struct Command {
  const char* name;
  const char* usage;    // after "iconqox <name> "
  const char* summary;
  int (*run)(const std::vector<std::string>& args, TextOut& out, TextOut& err);
};

const std::vector<Command>& Commands();

int Describe(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int Render(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int Members(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int Make(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int Info(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int Copy(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int Paste(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int SystemIcon(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int Register(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int Sheet(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int Convert(const std::vector<std::string>& args, TextOut& out, TextOut& err);

}  // namespace iconqox
