/*
 * Wraps a bitmap context in a reference-counted object and keeps one such object as the current
 * one. Saves and restores are tallied per object and in a shared total, and the two must change
 * together. A restore without a matching save is counted separately and changes neither tally.
 */
#include <new>

#include "AppKit.h"

namespace {

struct GraphicsState {
  NSGraphicsContext* current = nullptr;  // one reference
  long saved = 0;
  long unbalanced = 0;
};

GraphicsState& State() {
  static GraphicsState state;
  return state;
}

}  // namespace

// Takes over a reference the caller already holds; the destructor releases it.
NSGraphicsContext::NSGraphicsContext(CGContextRef retained, BOOL flipped)
    : context_(retained), flipped_(flipped) {}

NSGraphicsContext::~NSGraphicsContext() {
  // Saves never restored leave the shared total with their context.
  State().saved -= savedStates_;
  CGContextRelease(context_);
}

NSGraphicsContext* NSGraphicsContext::currentContext() { return State().current; }

void NSGraphicsContext::setCurrentContext(NSGraphicsContext* context) {
  // The new context is retained before the old one is released, so setting the current context
  // again cannot destroy it.
  if (context != nullptr && context->retain() == nullptr) return;
  NSGraphicsContext* previous = State().current;
  State().current = context;
  if (previous != nullptr) previous->release();
}

NSGraphicsContext* NSGraphicsContext::graphicsContextWithGraphicsPort(void* port, BOOL flipped) {
  // Only bitmap contexts are drawn into; CGContextRetain refuses anything that is not live.
  auto* context = static_cast<CGContextRef>(port);
  if (CGBitmapContextGetData(context) == nullptr || CGContextRetain(context) == nullptr) {
    return nullptr;
  }
  NSGraphicsContext* made = new (std::nothrow) NSGraphicsContext(context, flipped);
  if (made == nullptr) {
    // No object exists to own the reference just taken, so it is returned here.
    CGContextRelease(context);
    return nullptr;
  }
  return static_cast<NSGraphicsContext*>(made->autorelease());
}

void NSGraphicsContext::saveGraphicsState() {
  ++savedStates_;
  ++State().saved;
}

void NSGraphicsContext::restoreGraphicsState() {
  if (savedStates_ == 0) {
    ++State().unbalanced;
    return;
  }
  --savedStates_;
  --State().saved;
}

std::string NSGraphicsContext::description() const {
  return "NSGraphicsContext on a " + std::to_string(CGBitmapContextGetWidth(context_)) + "x" +
         std::to_string(CGBitmapContextGetHeight(context_)) + " bitmap context";
}

namespace platform {
long SavedGraphicsStateCount() { return State().saved; }
long UnbalancedGraphicsStateCount() { return State().unbalanced; }
}  // namespace platform
