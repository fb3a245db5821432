// Decoded board pictures, shared by every renderer of the process.
#include "pairboard/BoardImages.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/folders.h"

namespace pb {

namespace {

QImage Decode(const std::string& path, const pf::FileStamp& stamp) {
  QImage img;
  if (stamp.exists) img.load(QString::fromStdString(path));
  // Kept in the form the board is painted in: a picture in another form is
  // converted again each time it is drawn.
  if (img.format() == QImage::Format_ARGB32) img.convertTo(QImage::Format_ARGB32_Premultiplied);
  return img;
}

struct Entry {
  QImage image;
  pf::FileStamp stamp;
};

// The decoded pictures, and the files a preload has still to decode: a
// reader of one of those waits for it rather than decoding it twice.
struct Cache {
  std::mutex mu;
  std::condition_variable decoded;
  std::map<std::string, Entry> entries;
  std::set<std::string> pending;
};

Cache& TheCache() {
  // Never destroyed: a worker may still be filling it while statics go.
  static Cache* c = new Cache;
  return *c;
}

}  // namespace

QImage BoardImage(const std::string& path) {
  if (path.empty()) return QImage();
  Cache& c = TheCache();
  std::unique_lock<std::mutex> lock(c.mu);
  c.decoded.wait(lock, [&] { return c.pending.count(path) == 0; });
  const pf::FileStamp now = pf::StampOfFile(path);
  if (auto it = c.entries.find(path); it != c.entries.end() && it->second.stamp == now) return it->second.image;
  lock.unlock();
  QImage img = Decode(path, now);
  lock.lock();
  c.entries[path] = Entry{img, now};
  return img;
}

std::string BoardImageDir() { return GetProgramDir() + "/img"; }

struct BoardImagePreload::Worker {
  std::vector<std::string> files;
  std::atomic<bool> stop{false};
  std::thread thread;
};

BoardImagePreload::BoardImagePreload(const std::string& dir) : worker_(std::make_unique<Worker>()) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (ext == ".png" || ext == ".jpg") worker_->files.push_back(it->path().string());
  }
  // The large background first: it takes longest and is wanted first.
  std::sort(worker_->files.begin(), worker_->files.end(), [](const std::string& a, const std::string& b) {
    const bool ja = a.ends_with(".jpg"), jb = b.ends_with(".jpg");
    return ja != jb ? ja : a < b;
  });
  if (worker_->files.empty()) return;
  Cache& c = TheCache();
  {
    std::lock_guard<std::mutex> lock(c.mu);
    c.pending.insert(worker_->files.begin(), worker_->files.end());
  }
  Worker* w = worker_.get();
  w->thread = std::thread([w, &c] {
    for (const std::string& path : w->files) {
      Entry e;
      if (!w->stop) {
        e.stamp = pf::StampOfFile(path);
        e.image = Decode(path, e.stamp);
      }
      std::lock_guard<std::mutex> lock(c.mu);
      // A file left out on stop is decoded by its reader, as without a preload.
      if (!w->stop) c.entries[path] = std::move(e);
      c.pending.erase(path);
      c.decoded.notify_all();
    }
  });
}

BoardImagePreload::~BoardImagePreload() {
  if (!worker_->thread.joinable()) return;
  worker_->stop = true;
  worker_->thread.join();
}

}  // namespace pb
