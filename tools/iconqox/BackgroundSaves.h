// Saving pictures as PNG one step behind the command: a picture's rows are taken at once, and
// their coding and writing run on a worker thread while the command goes on calling the
// plug-in for the next picture. One save is in flight at most, so the command learns of a
// failure before it starts the next save, and the files are written in order.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "host/Value.h"
#include "host/pictures/PicturePng.h"

namespace iconqox {

class BackgroundSaves {
 public:
  BackgroundSaves() = default;
  ~BackgroundSaves();
  BackgroundSaves(const BackgroundSaves&) = delete;
  BackgroundSaves& operator=(const BackgroundSaves&) = delete;

  // Waits for the save before; false with its error if it failed, else takes the picture's
  // rows and hands them on (false with a reason when they cannot be taken). The last save of
  // a command, which nothing would overlap, and small pictures are saved on the spot.
  bool Save(const host::Value& picture, const std::string& path, bool last, std::string* error);
  // Waits for the last save; false with its error if it failed.
  bool Finish(std::string* error);

 private:
  void Work();
  bool Wait(std::string* error);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;
  bool started_ = false, pending_ = false, stopping_ = false, failed_ = false;
  host::PngRows rows_;
  std::string path_, error_;
};

}  // namespace iconqox
