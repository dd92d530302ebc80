/*
 * Defines the process-wide values with the defaults they hold until load.
 */
#include "plugin/bridge/PluginGlobals.h"

double rbversion_rbversion = 0.0;
int32_t CurrentREALControlVersion = 9;
const char* gpartname = "Icon";
