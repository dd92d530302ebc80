// A bundle is a directory whose executable is loaded with dlopen and searched with dlsym.
// Releasing a bundle does not unload its code: function pointers taken from it stay valid.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

#include "CFStringObject.h"
#include "CFURLObject.h"

namespace {
// Bundles whose code is non-null: raised by a successful load, lowered by an unload or by the
// destructor.
std::atomic<long> loadedBundles{0};
}  // namespace

// The path never changes and is read without the lock; code is read and written under it, except
// in the destructor, which runs when no reference is left.
struct __CFBundle : platform::cf::Object {
  explicit __CFBundle(std::string dir) : Object(platform::cf::kBundleTypeID), path(std::move(dir)) {}
  ~__CFBundle() override {
    if (code) --loadedBundles;
  }
  const std::string path;
  std::mutex lock;
  void* code = nullptr;  // dlopen handle once loaded
};

using platform::cf::As;
using platform::cf::kBundleTypeID;

namespace {

// Guards lastLoadError, which all bundles share. A later successful load does not clear the text.
std::mutex errorLock;
std::string lastLoadError;

// "<dir>/Name.framework" → "<dir>/Name.framework/Name".
std::string ExecutablePath(const std::string& bundlePath) {
  const size_t slash = bundlePath.find_last_of('/');
  std::string name = slash == std::string::npos ? bundlePath : bundlePath.substr(slash + 1);
  // Only the last extension goes, so "A.b.framework" gives "A.b". A dot in first place is part of
  // the name and stays.
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return bundlePath + "/" + name;
}

// Null for a reference that is not a live bundle. The cast drops const because callers take the
// lock and change code.
__CFBundle* Live(CFBundleRef bundle) {
  return const_cast<__CFBundle*>(As<__CFBundle>(bundle, kBundleTypeID));
}

}  // namespace

extern "C" CFTypeID CFBundleGetTypeID(void) { return kBundleTypeID; }

// Checks only that the directory exists; a missing executable shows up when loading. The path is
// copied, so the URL may be released afterwards. The caller owns the new bundle.
extern "C" CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) try {
  const __CFURL* url = As<__CFURL>(bundleURL, platform::cf::kURLTypeID);
  if (!url) return nullptr;
  struct stat st;
  if (::stat(url->path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return new __CFBundle(url->path);
} catch (const std::exception&) {  // no exception leaves a platform call
  return nullptr;
}

extern "C" Boolean CFBundleLoadExecutable(CFBundleRef bundle) try {
  __CFBundle* b = Live(bundle);
  if (!b) return false;
  std::lock_guard<std::mutex> guard(b->lock);
  // A repeated call does not open the library again, so the single dlclose in
  // CFBundleUnloadExecutable balances it.
  if (b->code) return true;
  // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
  // keeps the symbols from serving libraries loaded later.
  b->code = ::dlopen(ExecutablePath(b->path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (b->code) {
    ++loadedBundles;
  } else {
    const char* message = ::dlerror();
    std::lock_guard<std::mutex> errorGuard(errorLock);
    lastLoadError = message ? message : "cannot load the executable";
  }
  return b->code != nullptr;
} catch (const std::exception&) {
  return false;
}

extern "C" Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) {
  __CFBundle* b = Live(bundle);
  if (!b) return false;
  std::lock_guard<std::mutex> guard(b->lock);
  return b->code != nullptr;
}

// Unlike a release, this closes the handle, so function pointers taken from the bundle must no
// longer be called. Clearing code lets the bundle be loaded again.
extern "C" void CFBundleUnloadExecutable(CFBundleRef bundle) {
  __CFBundle* b = Live(bundle);
  if (!b) return;
  std::lock_guard<std::mutex> guard(b->lock);
  if (b->code) {
    ::dlclose(b->code);
    --loadedBundles;
  }
  b->code = nullptr;
}

extern "C" void* CFBundleGetFunctionPointerForName(CFBundleRef bundle,
                                                   CFStringRef functionName) try {
  __CFBundle* b = Live(bundle);
  std::string name;
  if (!b || !platform::cf::StringToUtf8(functionName, name) || name.empty()) return nullptr;
  // Must come before the guard below, because it takes the same non-recursive lock and would
  // otherwise deadlock.
  if (!CFBundleLoadExecutable(bundle)) return nullptr;
  std::lock_guard<std::mutex> guard(b->lock);
  // Tested again because another thread may unload the bundle between the load and this lock.
  return b->code ? ::dlsym(b->code, name.c_str()) : nullptr;
} catch (const std::exception&) {
  return nullptr;
}

extern "C" CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) try {
  __CFBundle* b = Live(bundle);
  if (!b) return nullptr;
  return new __CFURL(ExecutablePath(b->path), false);
} catch (const std::exception&) {
  return nullptr;
}

namespace platform {
long LiveLoadedBundleCount() { return loadedBundles.load(); }

// The text is copied per thread, so a failed load elsewhere cannot change it under the reader. The
// pointer holds until the same thread calls this again.
const char* LastBundleLoadError() {
  static thread_local std::string copy;
  std::lock_guard<std::mutex> guard(errorLock);
  copy = lastLoadError;
  return copy.c_str();
}
}  // namespace platform
