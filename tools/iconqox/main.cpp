// iconqox: drives the icon plug-in through the host stand-in.
//   iconqox describe --host-version V [--kind desktop|console|web] [--plugin PATH]
#include <cstring>
#include <iostream>

#include "Commands.h"

namespace iconqox {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"describe", "--host-version V [--kind desktop|console|web] [--plugin PATH]",
       "print what the plug-in registers with such a host", &Describe},
  };
  return commands;
}

}  // namespace iconqox

namespace {

void Usage(std::ostream& out) {
  out << "usage:\n";
  for (const iconqox::Command& command : iconqox::Commands()) {
    out << "  iconqox " << command.name << " " << command.usage << "\n      " << command.summary
        << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    Usage(argc < 2 ? std::cerr : std::cout);
    return argc < 2 ? 2 : 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const iconqox::Command& command : iconqox::Commands()) {
    if (command.name == std::string(argv[1])) return command.run(args, std::cout, std::cerr);
  }
  std::cerr << "iconqox: unknown command \"" << argv[1] << "\" (try iconqox --help)\n";
  return 2;
}
