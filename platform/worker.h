// Internal to the stage: one thread that runs jobs off the game's thread, one at a time in the
// order posted, and hands each job's end back to the game's thread, which takes them (finished())
// and runs them; a job's end wakes a sleeping window (wakeMainLoop). Stopping it (or destroying
// it) waits for the job in work and drops the rest.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace he {

class Worker {
 public:
  Worker() = default;
  ~Worker() { stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // `work` runs on the worker's thread, then `end` is kept for finished(), also when `work`
  // threw. Nothing runs once stopped. The thread starts with the first job.
  void post(std::function<void()> work, std::function<void()> end);
  // The ends of the jobs finished since the last call, in order, to run on the game's thread.
  std::vector<std::function<void()>> finished();
  // A job finished and its end is not yet taken.
  bool hasEnded() const;
  // A job is queued, in work, or finished and its end not yet taken.
  bool busy() const;
  // Blocks until no job is queued or in work.
  void waitIdle();
  void stop();

 private:
  struct Job {
    std::function<void()> work, end;
  };
  void run();

  mutable std::mutex m_;
  std::condition_variable wake_, idle_;
  std::deque<Job> queue_;
  std::vector<std::function<void()>> ended_;
  bool working_ = false, stopping_ = false;
  std::thread thread_;
};

}  // namespace he
