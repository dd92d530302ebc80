// State shared by the QuickDraw module's files: the current port and the last status.
#pragma once

#include <vector>

#include "../qdcontext/PortRecord.h"

namespace platform::qd {

// The current port, never null: the screen port when no world is current.
OpaqueGrafPtr* CurrentPort();
GDHandle CurrentDevice();
void SetCurrent(OpaqueGrafPtr* port, GDHandle device);
// A world being disposed stops being current.
void ForgetPort(OpaqueGrafPtr* port);

void SetQDError(OSErr err);

// The colours of a standard table (see GetCTable), or empty for an unknown id.
std::vector<RGBColor> StandardColors(short id);
// The table of an indexed world made without one.
short DefaultTableId(int depth);

}  // namespace platform::qd
