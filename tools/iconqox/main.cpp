// iconqox: drives the icon plug-in through the host stand-in.
//   iconqox describe --host-version V [--kind desktop|console|web] [--plugin PATH]
//   iconqox render FILE.icns --width W --out OUT.png [--what icon|image|mask] [host options]
//   iconqox members FILE.icns [--out DIR] [host options]
//   iconqox make --out FILE.icns [--image PNG --mask PNG]... [--member Name=PNG]... [--dither]
//   iconqox info FILE.icns... [--json]
//   iconqox convert FILE.icns... --width W[,W...] --out DIR [--what icon|image|mask]
//   iconqox sheet FILE.icns OUT.png | FILE.icns... --out DIR
//   iconqox set-icon PATH... FILE.icns [--compat] | remove-icon PATH... | finder-update PATH...
//   iconqox file-icon PATH WIDTH OUT.png | PATH... --width W[,W...] --out DIR
//   iconqox copy FILE.icns | paste OUT.icns | system-icon ... | register ...
#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "CustomIconCommands.h"
#include "FileIconCommand.h"

namespace iconqox {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"describe", "--host-version V [--kind desktop|console|web] [--plugin PATH]",
       "print what the plug-in registers with such a host", &Describe},
      {"render", "FILE.icns --width W --out OUT.png [--what icon|image|mask] [host options]",
       "save Icon(W) (the mask as alpha), IconImage(W) or IconMask(W) of an icon file as PNG",
       &Render},
      {"members", "FILE.icns [--out DIR] [host options]",
       "read every member accessor and alpha size of an icon file; --out saves them as PNG",
       &Members},
      {"make",
       "--out FILE.icns [--from PNG] [--image PNG --mask PNG]... [--member Name=PNG]... "
       "[--dither] [host options]",
       "write a new icon file: --from derives every size and depth from one square PNG with "
       "alpha; pairs through SetIconImage, members through their setters",
       &Make},
      {"info", "FILE.icns... [--json] [host options]",
       "list every element of icon files in file order, and the member Icon(w) serves for "
       "16 to 1024",
       &Info},
      {"convert",
       "FILE.icns... --width W[,W...] --out DIR [--what icon|image|mask] [host options]",
       "save Icon(W), IconImage(W) or IconMask(W) of many files at many widths into DIR",
       &Convert},
      {"copy", "FILE.icns [host options]", "put an icon file's family on the clipboard (PutOnScrap)",
       &Copy},
      {"paste", "OUT.icns [host options]",
       "write the clipboard's icon family to an icon file (NewIconFamilyQOXFromScrap)", &Paste},
      {"system-icon",
       "--type T --creator C [--extension E] [--mime M] WIDTH OUT.png [host options]",
       "draw the system's icon for a type and creator (IconQOX, DrawIconCGContext) as PNG",
       &SystemIcon},
      {"register", "FILE.icns CREATOR TYPE [WIDTH OUT.png] [host options]",
       "register an icon file as the icon of a creator and type for this process (Register); "
       "with WIDTH OUT.png draw what the system then answers for them",
       &Register},
      {"sheet", "FILE.icns OUT.png | FILE.icns... --out DIR [host options]",
       "draw every member of an icon file, masked on a checkerboard with its mask and a label, "
       "into one PNG",
       &Sheet},
      {"set-icon", "PATH... FILE.icns [--compat] [--finder] [host options]",
       "give files and folders the icon family of an icon file as their custom icon "
       "(AddCustomIconQOX; --compat also writes the old-style members)",
       &SetIcon},
      {"remove-icon", "PATH... [--finder] [host options]",
       "take the custom icon of files and folders away (RemoveCustomIconFromFileQOX)",
       &RemoveIcon},
      {"finder-update", "PATH... [--finder] [host options]",
       "tell the system and the Finder that items changed (FinderUpdateQOX); --finder runs "
       "a Finder stand-in in the tool and lists what it received",
       &FinderUpdate},
      {"file-icon",
       "PATH WIDTH OUT.png | PATH... --width W[,W...] --out DIR [--what icon|image|mask] "
       "[host options]",
       "save the icon the system shows for files and folders: IconQOX(WIDTH) (the mask as "
       "alpha), IconImageQOX(WIDTH) or IconMaskQOX(WIDTH); with --out as DIR/<name>-<W>.png",
       &FileIcon},
  };
  return commands;
}

}  // namespace iconqox

namespace {

void Usage(iconqox::TextOut& out) {
  out << "usage:\n";
  for (const iconqox::Command& command : iconqox::Commands()) {
    out << "  iconqox " << command.name << " " << command.usage << "\n      " << command.summary
        << "\n";
  }
  out << "host options: --host-version V (default 2015.0; none for a host that tells none), "
         "--kind desktop|console|web (default desktop), --plugin PATH\n";
}

}  // namespace

int main(int argc, char** argv) {
  // A run makes and frees pictures and members of up to 4 MB again and again: kept in the heap
  // rather than mapped and unmapped each time, their pages are faulted in once.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // Reports through stdio's buffer, written out at exit; errors at once, stderr being unbuffered.
  iconqox::TextOut out(stdout), err(stderr);
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    Usage(argc < 2 ? err : out);
    return argc < 2 ? 2 : 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const iconqox::Command& command : iconqox::Commands()) {
    if (command.name != std::string(argv[1])) continue;
    for (const std::string& arg : args) {
      if (arg == "--help") {
        out << "usage: iconqox " << command.name << " " << command.usage << "\n  "
            << command.summary << "\n";
        return 0;
      }
    }
    return command.run(args, out, err);
  }
  err << "iconqox: unknown command \"" << argv[1] << "\" (try iconqox --help)\n";
  return 2;
}
