#include "worker.h"

#include <utility>

#include "wake.h"

namespace he {

void Worker::post(std::function<void()> work, std::function<void()> end) {
  std::lock_guard lock(m_);
  if (stopping_) return;
  queue_.push_back({std::move(work), std::move(end)});
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  wake_.notify_one();
}

std::vector<std::function<void()>> Worker::finished() {
  std::lock_guard lock(m_);
  return std::exchange(ended_, {});
}

bool Worker::hasEnded() const {
  std::lock_guard lock(m_);
  return !ended_.empty();
}

bool Worker::busy() const {
  std::lock_guard lock(m_);
  return working_ || !queue_.empty() || !ended_.empty();
}

void Worker::waitIdle() {
  std::unique_lock lock(m_);
  idle_.wait(lock, [this] { return stopping_ || (!working_ && queue_.empty()); });
}

void Worker::stop() {
  std::deque<Job> dropped;
  std::vector<std::function<void()>> ends;
  {
    std::lock_guard lock(m_);
    stopping_ = true;
    dropped = std::exchange(queue_, {});
    wake_.notify_one();
    idle_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(m_);
  ends = std::exchange(ended_, {});  // dropped outside the lock, after the thread ended
}

void Worker::run() {
  std::unique_lock lock(m_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    working_ = true;
    lock.unlock();
    // A job that throws (out of memory while it decodes) ends as one that made nothing: its end
    // still runs, and the thread goes on with the next.
    try {
      job.work();
    } catch (...) {
    }
    job.work = nullptr;  // what it held goes here, off the game's thread
    lock.lock();
    working_ = false;
    ended_.push_back(std::move(job.end));
    if (queue_.empty()) idle_.notify_all();
    lock.unlock();
    wakeMainLoop();  // a sleeping window takes the end at once
    lock.lock();
  }
}

}  // namespace he
