// Internal to the loader and the library: librsvg's checks of a pack's drawings.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../content.h"
#include "../svg.h"

namespace he {

// librsvg's check of every drawing (Drawing::check), on a few worker threads that start with the
// pack has been read (start), so that they run while the first frame is made. finish() waits for
// all of it (lending the calling thread) and throws the first fault in the order the drawings were
// added.
class DrawingChecks {
 public:
  DrawingChecks() = default;
  DrawingChecks(const DrawingChecks&) = delete;
  DrawingChecks& operator=(const DrawingChecks&) = delete;
  ~DrawingChecks() { stop(); }

  void add(std::shared_ptr<const Drawing> d, std::string file, int line) {
    {
      std::lock_guard lock(m_);
      items_.push_back({std::move(d), std::move(file), line, {}});
    }
    wake_.notify_one();
  }

  // The workers begin once the pack has been read: reading it is the loader's own work, and the
  // checks (malloc-heavy) would only slow it down beside it.
  void start() {
    if (!workers_.empty()) return;
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(false); });
  }

  void finish() {
    {
      std::lock_guard lock(m_);
      closed_ = true;
    }
    wake_.notify_all();
    work(true);
    stop();
    for (const auto& it : items_)
      if (!it.error.empty()) throw ContentError(it.file, it.line, it.error);
    items_.clear();
  }

 private:
  struct Item {
    std::shared_ptr<const Drawing> drawing;
    std::string file;
    int line;
    std::string error;
  };

  // Checks drawings until there are none left to take; a worker waits for more until closed.
  void work(bool caller) {
    std::unique_lock lock(m_);
    for (;;) {
      if (!caller) wake_.wait(lock, [&] { return stopping_ || closed_ || next_ < items_.size(); });
      if (stopping_ || next_ >= items_.size()) {
        if (caller || closed_ || stopping_) return;
        continue;
      }
      size_t i = next_++;
      auto d = items_[i].drawing;  // the deque may grow meanwhile: copied under the lock
      lock.unlock();
      std::string err = d->check();
      lock.lock();
      items_[i].error = std::move(err);
    }
  }

  void stop() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<Item> items_;
  size_t next_ = 0;
  bool closed_ = false, stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace he
