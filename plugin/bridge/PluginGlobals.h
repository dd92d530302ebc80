// Process-wide values that REALPluginMain sets once at load and everything reads afterwards.
#pragma once

#include <cstdint>

// The host's version, such as 2013.04; 0.0 when the host does not tell it.
extern double rbversion_rbversion;
// The layout version of the definitions handed to the host, 9 to 13.
extern int32_t CurrentREALControlVersion;
// The plug-in's part name, used in module names.
extern const char* gpartname;
