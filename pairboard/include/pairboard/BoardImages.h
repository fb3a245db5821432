#pragma once
// The pictures of the board (the background, the frame and the desk skins'
// images), decoded once per process. At start-up the program has them decoded
// on a thread of their own while it opens the competition, so that the first
// round view finds them ready.
#include <QImage>
#include <memory>
#include <string>

#include "pairboard/export.h"

namespace pb {

// The picture at `path`, decoded now or taken from what was decoded before
// while the file is unchanged (same size and modification time). Waits for a
// preload still running. A missing or unreadable file gives a null image.
PB_API QImage BoardImage(const std::string& path);

// Decodes the pictures of the folder `dir` (*.png and *.jpg) on a worker
// thread. The returned handle waits for the worker when it goes; keep it
// for as long as the application object lives.
class PB_API BoardImagePreload {
 public:
  explicit BoardImagePreload(const std::string& dir);
  ~BoardImagePreload();
  BoardImagePreload(const BoardImagePreload&) = delete;
  BoardImagePreload& operator=(const BoardImagePreload&) = delete;

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

// The folder of the board's pictures: "img" in the program folder.
PB_API std::string BoardImageDir();

}  // namespace pb
