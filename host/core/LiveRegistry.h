// Handles that are live, and handles whose owner has been freed. A freed handle's block is kept
// (up to a bound) so that the address is not reused while a stale pointer may still be around:
// a call with it is then reported as a call on a freed object.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace host {

template <class T>
class LiveRegistry {
 public:
  void Add(const void* handle, T* owner) { live_[handle] = owner; }
  T* Find(const void* handle) const {
    auto it = live_.find(handle);
    return it == live_.end() ? nullptr : it->second;
  }
  bool IsFreed(const void* handle) const { return freed_.count(handle) != 0; }
  // Takes the handle out of the live set and keeps its block as a tombstone.
  void Bury(const void* handle, std::unique_ptr<unsigned char[]> block) {
    live_.erase(handle);
    if (!block) return;
    freed_.insert(handle);
    graves_.push_back(std::move(block));
    if (graves_.size() > kMaxGraves) {
      freed_.erase(graves_.front().get());
      graves_.pop_front();
    }
  }
  void ForgetFreed() {
    freed_.clear();
    graves_.clear();
  }
  const std::unordered_map<const void*, T*>& live() const { return live_; }

 private:
  static constexpr size_t kMaxGraves = 1 << 16;
  std::unordered_map<const void*, T*> live_;
  std::unordered_set<const void*> freed_;
  std::deque<std::unique_ptr<unsigned char[]>> graves_;
};

}  // namespace host
