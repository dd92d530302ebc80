#include "BackgroundSaves.h"

#include <cstdint>
#include <system_error>
#include <utility>

namespace iconqox {
namespace {

// From 256 x 256 pixels on, where coding a picture takes a millisecond or more.
constexpr int64_t kHandedOnFromPixels = 256 * 256;

}  // namespace

BackgroundSaves::~BackgroundSaves() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool BackgroundSaves::Wait(std::string* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !pending_; });
  if (!failed_) return true;
  failed_ = false;
  *error = std::move(error_);
  return false;
}

bool BackgroundSaves::Save(const host::Value& picture, const std::string& path, bool last,
                           std::string* error) {
  if (!Wait(error)) return false;
  const host::Picture* held = picture.as<host::Picture>();
  if (held == nullptr) {
    *error = path + ": no picture to save";
    return false;
  }
  // Small pictures code in less time than handing them to the worker takes.
  if (last || int64_t(held->width()) * held->height() < kHandedOnFromPixels) {
    return host::SavePicturePng(*held, path, error);
  }
  host::PngRows rows;
  if (!host::CapturePngRows(*held, path, &rows, error)) return false;
  if (!started_) {
    started_ = true;
    try {
      worker_ = std::thread(&BackgroundSaves::Work, this);
    } catch (const std::system_error&) {
      // No thread to spare: every save is made on the spot.
    }
  }
  if (!worker_.joinable()) return host::SavePngRows(&rows, path, error);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_ = std::move(rows);
    path_ = path;
    pending_ = true;
  }
  changed_.notify_all();
  return true;
}

bool BackgroundSaves::Finish(std::string* error) { return Wait(error); }

void BackgroundSaves::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_) return;
    host::PngRows rows = std::move(rows_);
    const std::string path = std::move(path_);
    lock.unlock();
    std::string error;
    const bool saved = host::SavePngRows(&rows, path, &error);
    lock.lock();
    failed_ = !saved;
    error_ = std::move(error);
    pending_ = false;
    changed_.notify_all();
  }
}

}  // namespace iconqox
