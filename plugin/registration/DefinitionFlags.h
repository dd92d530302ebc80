// Flag bits of method, property and class flag words.
#pragma once

#include <cstdint>

enum : uint32_t {
  // The host's two console flag bits.
  kFlagConsole = 0x4,
  kFlagConsoleAlt = 0x8,
  // Set on every method registered inside a module.
  kFlagModuleMethod = 0x10,
  // Written in the tables, never sent: they become kFlagConsole / kFlagConsoleAlt on hosts that
  // know those bits, and are dropped on older ones.
  kFlagConsoleWhereKnown = 0x40000,
  kFlagConsoleAltWhereKnown = 0x80000,
  // Marks the drawing methods that must not claim console support; always dropped.
  kFlagNoConsole = 0x100000,
  // The flag word of every property.
  kPropertyFlags = 0x6,
};
