#include "plugin/fileicons/CustomIcons.h"

int32_t removeCustomIconFromFile(REALfolderItem) { return 0; }  // not built yet
int32_t setAsCustomIconForFile(REALfolderItem, REALobject, RBBoolean) { return 0; }  // not built yet
int32_t FinderUpdateObject(REALfolderItem) { return 0; }  // not built yet
