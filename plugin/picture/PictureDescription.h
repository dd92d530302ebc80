// What the plug-in reads of a host picture's description: the application kind that decides
// its pixel layout, the console image record behind a type-10 description, and locking a
// description as a wanted type. Beneath both the editor and the picture copy.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

// Which kind of application the plug-in runs in; told by the first editor opened, then kept.
extern bool IsDesktop;
extern bool IsConsole;

// Asks the host which application class it runs and sets IsDesktop or IsConsole; neither when
// the host names none of them.
void TellApplicationKind();

// The console image record the host keeps for console and web pictures: the byte offsets of
// the fields the plug-in reads.
enum : uint32_t {
  kConsolePaletteRowsOffset = 0,  // table of palette rows; null in a true-colour image
  kConsoleWidthOffset = 4,
  kConsoleHeightOffset = 8,
  kConsoleTrueColorOffset = 7224,  // non-zero for a true-colour image
  kConsoleRowTableOffset = 7228,   // height pointers, each to width pixel words
};

// What the plug-in uses of a console image record.
struct ConsoleRecord {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t** rows = nullptr;  // height rows of width pixel words
};

// The console image record behind a description locked as type 10, when the plug-in can work
// on it: a true-colour image (no palette table, the true-colour flag set) of at least one pixel,
// of the size the description gives, with every row present.
bool ReadConsoleRecord(const REALpictureDescription& description, ConsoleRecord* record);

// Locks the picture's description as type (8 or 10). Hosts before 2012.0 leave a refused
// description locked, so it is unlocked all the same there.
bool LockPictureDescriptionAs(REALpicture picture, REALpictureDescription* description,
                              int32_t type);
