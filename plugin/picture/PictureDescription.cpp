/*
 * Finds out the application kind and gives checked access to the console image record behind a
 * picture description. A caller first locks with LockPictureDescriptionAs, then passes the
 * description to ReadConsoleRecord. The rows it returns point into the host's storage, so they are
 * to be used only while that lock is held.
 */
#include "plugin/picture/PictureDescription.h"

#include <climits>
#include <cstring>

#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/PluginGlobals.h"

bool IsDesktop = false;
bool IsConsole = false;

void TellApplicationKind() {
  const bool desktop = REALGetClassRef("Application") != nullptr;
  const bool web = REALGetClassRef("WebApplication") != nullptr;
  const bool console = REALGetClassRef("ConsoleApplication") != nullptr;
  // Desktop wins when the host names several classes; at most one flag is set here.
  if (desktop) {
    IsDesktop = true;
  } else if (web || console) {
    IsConsole = true;
  }
}

namespace {

// Copies the bytes out because a field need not be aligned for its type: 7228 is not a multiple of
// 8.
template <class T>
T FieldAt(const void* record, uint32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

}  // namespace

bool ReadConsoleRecord(const REALpictureDescription& description, ConsoleRecord* record) {
  if (description.type != kPictureDescriptionConsole || description.storage == nullptr) {
    return false;
  }
  const void* image = description.storage;
  const int32_t w = FieldAt<int32_t>(image, kConsoleWidthOffset);
  const int32_t h = FieldAt<int32_t>(image, kConsoleHeightOffset);
  auto* rows = FieldAt<uint32_t**>(image, kConsoleRowTableOffset);
  if (FieldAt<void*>(image, kConsolePaletteRowsOffset) != nullptr ||
      FieldAt<int32_t>(image, kConsoleTrueColorOffset) == 0 || rows == nullptr) {
    return false;
  }
  // The row table has as many rows as the record says; the description must not promise more.
  if (w < 1 || h < 1 || w > INT32_MAX / 4 || w != description.width || h != description.height) {
    // The width limit keeps the row size in bytes within int32_t: 536870911 * 4 is 2147483644.
    return false;
  }
  // Checked once here, so users can follow any row pointer without testing it.
  for (int32_t r = 0; r < h; ++r) {
    if (rows[r] == nullptr) return false;
  }
  record->width = w;
  record->height = h;
  record->rows = rows;
  return true;
}

// After true the caller owes one unlock; after false it owes none.
bool LockPictureDescriptionAs(REALpicture picture, REALpictureDescription* description,
                              int32_t type) {
  if (REALLockPictureDescription(picture, description, type)) return true;
  if (rbversion_rbversion < 2012.0) REALUnlockPictureDescription(picture);
  return false;
}
