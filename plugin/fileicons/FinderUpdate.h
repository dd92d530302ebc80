// What the three custom-icon methods share: opening the item a folderitem names, and telling
// the system and the Finder that it changed.
#pragma once

#include "FileManager.h"
#include "abi/HostInterface.h"

struct OpenedItem {
  FSSpec spec;
  FSRef ref;
  FSRef parent;
};

// The item's FSSpec, FSRef and parent folder: 0, -1 when the folderitem gives no FSSpec, or
// the status of FSpMakeFSRef or FSGetCatalogInfo.
int32_t OpenItem(REALfolderItem file, OpenedItem* item);

// The directory-changed notification for the parent folder, then the Finder update event;
// the status of the Finder update.
OSErr TellSystemItemChanged(const OpenedItem& item);

// Sends the Finder 'fndr'/'fupd' with an alias of the item as direct object; the status of the
// first failing step, 0 when the event was sent.
OSErr MoreFEUpdateItemFSS(const FSSpec* spec);
