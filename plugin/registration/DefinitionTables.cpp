/*
 * Builds the tables that describe the plug-in to the host: global functions, methods added to
 * folderitem, and the IconQOX and IconFamilyQOX classes with their properties. Small helpers fill
 * the records, and each class record points at the live method and property tables rather than at
 * copies. The tables are writable because adaptation such as FixConsoleFlags edits records in
 * place. A snapshot is taken once the tables are initialised, and RestoreDefinitionTablesForTests
 * copies it back. Definition order therefore matters: tables first, then the snapshot.
 */
#include "plugin/registration/DefinitionTables.h"

#include <cstring>

#include "plugin/fileicons/CustomIcons.h"
#include "plugin/fileicons/FileIconPictures.h"
#include "plugin/icon/IconObject.h"
#include "plugin/icon/IconRegistration.h"
#include "plugin/iconfamily/FilesClipboard.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/ImageImport.h"
#include "plugin/iconfamily/ImageSelection.h"
#include "plugin/iconfamily/MemberAccessors.h"
#include "plugin/iconfamily/RawData.h"
#include "plugin/registration/DefinitionFlags.h"
#include "plugin/registration/SharedScriptNames.h"

namespace {

// The tables hold untyped function words; the casts pick the right overload where a name is
// used by both a class and the folderitem extension.
template <typename Fn>
void* FunctionWord(Fn* function) {
  // The cast discards the function's type, so the compiler cannot compare it with the declaration
  // text beside it. A change to a function's parameters has to be made in both places by hand.
  return reinterpret_cast<void*>(function);
}
using FamilyPictureGetter = REALpicture (*)(REALobject, int32_t);
using FilePictureGetter = REALpicture (*)(REALfolderItem, int32_t, int32_t);

// The setter stays null unless a row supplies one; rows with a setter describe a value that
// scripts can also assign to.
REALmethodDefinition Method(void* function, const char* declaration, uint32_t flags,
                            void* setter = nullptr) {
  return REALmethodDefinition{function, setter, declaration, flags, 0, nullptr};
}

// Both accessor words hold the same constant, so a row is told apart by its name, type and offset.
// Offsets are written by hand and must follow the field layout of the class data struct.
REALproperty Property(const char* name, const char* type, uint32_t offset) {
  return REALproperty{nullptr, name, type, kPropertyFlags,
                      kPropertyAccessByHost, kPropertyAccessByHost, offset, {}};
}

REALclassDefinition Class(const char* name, uint32_t dataSize, void* destructor,
                          REALproperty* properties, uint32_t propertyCount,
                          REALmethodDefinition* methods, uint32_t methodCount) {
  // Value initialisation leaves the fields not set below at zero, so the superclass name, events,
  // constants and shared lists are empty and the adaptation code skips them.
  REALclassDefinition definition{};
  definition.version = 13;
  definition.name = name;
  definition.dataSize = dataSize;
  definition.destructor = destructor;
  definition.properties = properties;
  definition.propertyCount = propertyCount;
  definition.methods = methods;
  definition.methodCount = methodCount;
  // This is the host's own bit rather than a table-only one, so FixFlagWord passes it on unchanged
  // for every host version.
  definition.classFlags = kFlagConsole;
  return definition;
}

}  // namespace

// The array bound is a separate constant. Too many rows fail to compile, but too few leave zeroed
// entries at the end that are still counted, so the constant must change with the rows.
REALmethodDefinition globalMethods[kGlobalMethodCount] = {
    Method(FunctionWord(NewIconFamilyFromScrap), "NewIconFamilyQOXFromScrap as IconFamilyQOX", kFlagConsole),
    Method(FunctionWord(NewIconFamily), "NewIconFamilyQOX as IconFamilyQOX", kFlagConsole),
    Method(FunctionWord(CompositeIcons),
           "CompositeIconsQOX(ForeGround as IconQOX, BackGround as IconQOX) as IconQOX",
           kFlagConsole),
};

// The three picture getters carry kFlagConsoleWhereKnown, so their console bit appears on hosts
// from 2010.029 on and is dropped before that. The two DrawWideIconQOX rows share a script name
// and differ by their parameter lists, each with its own function.
REALmethodDefinition folderitemMethods[kFolderItemMethodCount] = {
    Method(FunctionWord(OpenAsIconFamily), "OpenAsIconFamilyQOX as IconFamilyQOX", kFlagConsole),
    Method(FunctionWord(OpenAsIconsFamily), "OpenAsIconsFamilyQOX as IconFamilyQOX", kFlagConsole),
    Method(FunctionWord(static_cast<FilePictureGetter>(geticonw)),
           "IconQOX(width as integer, WindowsFlags as integer=0) as picture",
           kFlagConsoleWhereKnown),
    Method(FunctionWord(getIconMaskQOX),
           "IconMaskQOX(width as integer, WindowsFlags as integer=0) as picture",
           kFlagConsoleWhereKnown),
    Method(FunctionWord(getIconImageQOX),
           "IconImageQOX(width as integer, WindowsFlags as integer=0) as picture",
           kFlagConsoleWhereKnown),
    Method(FunctionWord(drawicon), "DrawIconQOX(g as Graphics,x as integer,y as integer)", kFlagConsole),
    Method(FunctionWord(drawiconw),
           "DrawWideIconQOX(g as Graphics,x as integer,y as integer,width as integer)",
           kFlagConsole),
    Method(FunctionWord(drawiconw2),
           "DrawWideIconQOX(g as Graphics,x as integer,y as integer,width as integer, "
           "WindowsIconIndex as integer)",
           kFlagConsole),
    Method(FunctionWord(removeCustomIconFromFile), "RemoveCustomIconFromFileQOX as integer", kFlagConsole),
    Method(FunctionWord(setAsCustomIconForFile),
           "AddCustomIconQOX(icon as IconFamilyQOX, Compat as boolean) as integer", kFlagConsole),
    Method(FunctionWord(FinderUpdateObject), "FinderUpdateQOX as integer", kFlagConsole),
};

// No data, destructor or properties: the record contributes methods alone. Its null property list
// with count 0 is accepted by the flag and layout conversions.
REALclassDefinition folderitemClass =
    Class("folderitem", 0, nullptr, nullptr, 0, folderitemMethods, kFolderItemMethodCount);

// Rows are not in offset order: Release lies at 12 and LastError at 8. Reordering the rows is
// harmless to the layout, but changing an offset is not.
REALproperty IconProperties[kIconPropertyCount] = {
    Property("Handle", "Integer", 0),
    Property("Valid", "Boolean", 4),
    Property("Release", "Boolean", 12),
    Property("LastError", "Integer", 8),
};

// The three DrawIcon rows carry kFlagNoConsole, which FixFlagWord removes, so the host receives a
// flag word of 0 for them. Long declarations are adjacent literals that the compiler joins with
// nothing between, so any blank needed at a join must be written inside one of the pieces.
REALmethodDefinition IconMethods[kIconMethodCount] = {
    Method(FunctionWord(DrawIcon6),
           "DrawIcon(g as graphics,x as integer,y as integer,width as integer,height as integer)",
           kFlagNoConsole),
    Method(FunctionWord(DrawIcon7),
           "DrawIcon(g as graphics,x as integer,y as integer,width as integer,height as integer,"
           "align as integer)",
           kFlagNoConsole),
    Method(FunctionWord(DrawIcon8),
           "DrawIcon(g as graphics,x as integer,y as integer,width as integer,height as integer,"
           "align as integer,transform as integer)",
           kFlagNoConsole),
    Method(FunctionWord(DrawIcon8CG),
           "DrawIconCGContext(CGContextHandle as integer,x as integer,y as integer,width as "
           "integer,height as integer, align as integer, transform as integer, flags as integer, "
           "labelColor as color)",
           kFlagConsole),
    Method(FunctionWord(MakeIconFile), "Constructor(f as folderitem)", kFlagConsole),
    Method(FunctionWord(rbIconRefToIconFamily), "IconFamily as IconFamilyQOX", kFlagConsole),
    Method(FunctionWord(rbIsIconRefMaskEmpty), "IsIconRefMaskEmpty as boolean", kFlagConsole),
    Method(FunctionWord(rbGetForeground), "GetForeground as IconQOX", kFlagConsole),
    Method(FunctionWord(rbGetBackground), "GetBackground as IconQOX", kFlagConsole),
    Method(FunctionWord(RetainCount), "RetainCount as integer", kFlagConsole),
    Method(FunctionWord(MakeIconObject4),
           "Constructor(type as string, creator as string, extension as string, mime as string)",
           kFlagConsole),
    Method(FunctionWord(MakeIconObject3), "Constructor(type as string, creator as string)", kFlagConsole),
    Method(FunctionWord(PointIcon),
           "PointInIcon(pointx as integer,pointy as integer,x as integer,y as integer,width as "
           "integer,height as integer,align as integer) as boolean",
           kFlagConsole),
    Method(FunctionWord(RectIcon),
           "RectInIcon(rectx as integer,recty as integer,rectwidth as integer,rectheight as "
           "integer,x as integer,y as integer,width as integer,height as integer,align as "
           "integer) as boolean",
           kFlagConsole),
};

// The data size is taken from the struct itself, so it follows a change of fields by itself; the
// offsets in IconProperties do not.
REALclassDefinition IconClass = Class("IconQOX", sizeof(IconClassData), FunctionWord(IconDestructor),
                                      IconProperties, kIconPropertyCount, IconMethods,
                                      kIconMethodCount);

// Offsets differ from those of IconProperties: here Dither occupies 0 and Handle starts at 4, so
// rows cannot be copied between the two tables unchanged.
REALproperty IconFamilyProperties[kIconFamilyPropertyCount] = {
    Property("Handle", "Integer", 4),
    Property("Valid", "Boolean", 8),
    Property("LastError", "Integer", 12),
    Property("Release", "Boolean", 16),
    Property("Dither", "Boolean", 0),
};

// For a member Foo this yields a row with the text "Foo as picture", getter Foo and setter SetFoo,
// so script name and function names cannot drift apart. The trailing comma is part of the macro
// because the list is expanded in the table without a separator after it.
#define MEMBER_ACCESSOR_METHOD(name) \
  Method(FunctionWord(name), #name " as picture", kFlagConsoleWhereKnown, FunctionWord(Set##name)),

// Close and the class destructor share IconFamilyDestructor, so it can run more than once for the
// same object and has to cope with one that is already closed. The member accessor rows come from
// a macro list; adding a member there also means raising kIconFamilyMethodCount.
REALmethodDefinition IconFamilyMethods[kIconFamilyMethodCount] = {
    Method(FunctionWord(static_cast<FamilyPictureGetter>(geticonw)), "Icon(width as integer) as picture",
           kFlagConsoleWhereKnown),
    Method(FunctionWord(geticonMask), "IconMask(width as integer) as picture", kFlagConsoleWhereKnown),
    Method(FunctionWord(geticonImage), "IconImage(width as integer) as picture", kFlagConsoleWhereKnown),
    Method(FunctionWord(SetIconImage), "SetIconImage(pic as picture, mask as picture) as boolean",
           kFlagConsoleWhereKnown),
    Method(FunctionWord(GetIconImage),
           "GetIconImage(size as integer, byref pic as picture, byref mask as picture) as "
           "boolean",
           kFlagConsoleWhereKnown),
    Method(FunctionWord(IconWriteFile), "WriteFile(f as folderitem)", kFlagConsole),
    ICON_FAMILY_MEMBER_ACCESSORS(MEMBER_ACCESSOR_METHOD)
    Method(FunctionWord(PutonScrap), "PutOnScrap", kFlagConsole),
    Method(FunctionWord(IconFamilyDestructor), "Close", kFlagConsole),
    Method(FunctionWord(RegisterIcon), "Register(creator as string, type as string) as IconQOX",
           kFlagConsole),
    Method(FunctionWord(GetDataS), "Data as string", kFlagConsole, FunctionWord(SetDataS)),
    Method(FunctionWord(GetDataM), "DataMemory as Memoryblock", kFlagConsole, FunctionWord(SetDataM)),
};

#undef MEMBER_ACCESSOR_METHOD

REALclassDefinition IconFamilyClass =
    Class("IconFamilyQOX", sizeof(IconFamilyClassData), FunctionWord(IconFamilyDestructor),
          IconFamilyProperties, kIconFamilyPropertyCount, IconFamilyMethods,
          kIconFamilyMethodCount);

namespace {

// A copy of every table as loaded, taken after the tables above are initialised (same
// translation unit, so in order).
struct DefinitionSnapshot {
  REALmethodDefinition globals[kGlobalMethodCount];
  REALmethodDefinition folderitem[kFolderItemMethodCount];
  REALproperty iconProperties[kIconPropertyCount];
  REALmethodDefinition iconMethods[kIconMethodCount];
  REALproperty familyProperties[kIconFamilyPropertyCount];
  REALmethodDefinition familyMethods[kIconFamilyMethodCount];
  // Index 0 is folderitem, 1 IconQOX and 2 IconFamilyQOX; saving and restoring both depend on this
  // order.
  REALclassDefinition classes[3];
};

// N is deduced from both arguments, so tables of different lengths do not compile. Since the
// arrays are passed by reference, sizeof covers the whole table and not a pointer.
template <typename T, size_t N>
void CopyTable(T (&to)[N], const T (&from)[N]) {
  std::memcpy(to, from, sizeof(to));
}

// The local starts uninitialised, so a table added to the struct also needs a copy here, and
// another in the restore function.
DefinitionSnapshot TakeSnapshot() {
  DefinitionSnapshot s;
  CopyTable(s.globals, globalMethods);
  CopyTable(s.folderitem, folderitemMethods);
  CopyTable(s.iconProperties, IconProperties);
  CopyTable(s.iconMethods, IconMethods);
  CopyTable(s.familyProperties, IconFamilyProperties);
  CopyTable(s.familyMethods, IconFamilyMethods);
  s.classes[0] = folderitemClass;
  s.classes[1] = IconClass;
  s.classes[2] = IconFamilyClass;
  return s;
}

// Moved above the tables, this would run before their initialisers and capture zeroed entries.
const DefinitionSnapshot kAsLoaded = TakeSnapshot();

}  // namespace

// Brings back flag words that adaptation has overwritten. An entry turned from 0x40000 into 0x4
// for a newer host gets 0x40000 again, so a test can then adapt the tables for an older one. The
// copies are shallow: pointers are restored, not the text or data behind them.
void RestoreDefinitionTablesForTests() {
  CopyTable(globalMethods, kAsLoaded.globals);
  CopyTable(folderitemMethods, kAsLoaded.folderitem);
  CopyTable(IconProperties, kAsLoaded.iconProperties);
  CopyTable(IconMethods, kAsLoaded.iconMethods);
  CopyTable(IconFamilyProperties, kAsLoaded.familyProperties);
  CopyTable(IconFamilyMethods, kAsLoaded.familyMethods);
  // The saved records point at the live tables restored above, so lists and counts match again
  // even if a record's pointers had been replaced.
  folderitemClass = kAsLoaded.classes[0];
  IconClass = kAsLoaded.classes[1];
  IconFamilyClass = kAsLoaded.classes[2];
}
