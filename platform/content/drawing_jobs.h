// Internal to the loader and the library: work on a pack's drawings on a few threads — reading
// each drawing's file and its size while the loader goes on through the XML, and librsvg's check
// of every drawing while the first frame is made — whose faults are told as one pass in pack
// order would tell them: the first in the order the jobs were added.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../content.h"

namespace he {

class DrawingJobs {
 public:
  // A job returns "" or what is wrong, told as a fault at `file`:`line`.
  using Job = std::function<std::string()>;

  DrawingJobs() = default;
  DrawingJobs(const DrawingJobs&) = delete;
  DrawingJobs& operator=(const DrawingJobs&) = delete;
  ~DrawingJobs() { stop(); }

  void add(Job job, std::string file, int line) {
    std::size_t waiting;
    {
      std::lock_guard lock(m_);
      items_.push_back({std::move(job), std::move(file), line, {}});
      waiting = items_.size() - next_;
    }
    grow(waiting);
    wake_.notify_one();
  }

  // The workers begin: at most `most` threads, no more than the machine has cores, and none
  // before there is a job for it. Jobs added before wait until then.
  void start(unsigned most) {
    threads_ = std::clamp(std::thread::hardware_concurrency(), 1u, most);
    std::size_t waiting;
    {
      std::lock_guard lock(m_);
      waiting = items_.size() - next_;
    }
    grow(waiting);
  }

  // Waits for all of it (lending the calling thread) and throws the first fault, in the order the
  // jobs were added. Jobs may be added again afterwards, and finished again.
  void finish() {
    {
      std::lock_guard lock(m_);
      closed_ = true;
    }
    wake_.notify_all();
    work(true);
    stop();
    std::deque<Item> done;
    {
      std::lock_guard lock(m_);
      done.swap(items_);
      next_ = 0;
      closed_ = stopping_ = false;
    }
    for (const auto& it : done)
      if (!it.error.empty()) throw ContentError(it.file, it.line, it.error);
  }

 private:
  struct Item {
    Job job;
    std::string file;
    int line;
    std::string error;
  };

  // Runs jobs until there are none left to take; a worker waits for more until closed.
  void work(bool caller) {
    std::unique_lock lock(m_);
    for (;;) {
      if (!caller) wake_.wait(lock, [&] { return stopping_ || closed_ || next_ < items_.size(); });
      if (stopping_ || next_ >= items_.size()) {
        if (caller || closed_ || stopping_) return;
        continue;
      }
      size_t i = next_++;
      Job job = std::move(items_[i].job);  // the deque may grow meanwhile: taken under the lock
      lock.unlock();
      std::string err = job();
      lock.lock();
      items_[i].error = std::move(err);
    }
  }

  // A thread for each job waiting, up to threads_ (called by the thread that owns the jobs).
  void grow(std::size_t waiting) {
    while (workers_.size() < threads_ && workers_.size() < waiting) workers_.emplace_back([this] { work(false); });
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
  unsigned threads_ = 0;  // 0 until start()
};

}  // namespace he
