#include "raster_pool.h"

#include <malloc.h>

#include <exception>
#include <utility>

#include "wake.h"

namespace he {

RasterPool::RasterPool(int threads, Rasterise rasterise)
    : rasterise_(rasterise ? rasterise
                           : [](const Drawing& d, void* h, int pw, int ph, PixelRect crop) {
                               return d.rasteriseWith(h, pw, ph, crop);
                             }) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  reaper_ = std::thread([this] { reap(); });
}

RasterPool::~RasterPool() {
  {
    std::lock_guard lock(m_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  trashWake_.notify_all();
  for (auto& t : threads_) t.join();
  reaper_.join();
}

void RasterPool::request(std::shared_ptr<const Drawing> d, int pw, int ph, const std::string& key,
                         PixelRect crop) {
  {
    std::lock_guard lock(m_);
    if (slots_.count(key)) return;
    slots_[key] = Slot{};
    queue_.push_back({key, std::move(d), pw, ph, crop});
  }
  wake_.notify_one();
}

void RasterPool::offer(const std::string& key, Raster r) {
  std::lock_guard lock(m_);
  if (slots_.count(key)) return;
  Slot& s = slots_[key];
  s.state = State::Done;
  s.raster = std::move(r);
}

void RasterPool::requestMask(std::shared_ptr<const Drawing> d) {
  if (!d || d->hitMaskReady()) return;
  {
    std::lock_guard lock(m_);
    if (!masks_.insert(d.get()).second) return;
    // Ahead of pictures prepared for later: a mask is asked for a drawing on screen, or one
    // that can be tapped.
    queue_.push_front({std::string(), std::move(d), 0, 0, {}});
  }
  wake_.notify_one();
}

std::size_t RasterPool::pending() const {
  std::lock_guard lock(m_);
  return queue_.size() + working_;
}

std::size_t RasterPool::pixels(const Job& job) {
  return job.crop.w > 0
             ? static_cast<std::size_t>(job.crop.w) * static_cast<std::size_t>(job.crop.h)
             : static_cast<std::size_t>(job.pw) * static_cast<std::size_t>(job.ph);
}

std::size_t RasterPool::cost(const Job& job) {
  if (job.pw <= 0) return 1u << 20;  // a hit mask: its parse and a small coverage image
  std::size_t px = pixels(job);
  // A picture with text is drawn at up to twice its area and then resampled to its size.
  return px * 4 * (job.drawing->hasText() ? 3 : 1);
}

void RasterPool::dropQueued() {
  std::lock_guard lock(m_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->pw > 0 && !it->urgent) {  // a frame waits for the urgent ones
      slots_.erase(it->key);
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t RasterPool::heldBytes() const {
  std::lock_guard lock(m_);
  std::size_t n = 0;
  for (const auto& [key, slot] : slots_)
    if (slot.state == State::Done)
      n += slot.raster.rgba.size();
    else if (slot.state == State::Working)
      n += slot.bytes;
  return n;
}

std::optional<Raster> RasterPool::takeOrHurry(std::shared_ptr<const Drawing> d, int pw, int ph,
                                              const std::string& key, PixelRect crop) {
  {
    std::lock_guard lock(m_);
    auto it = slots_.find(key);
    if (it != slots_.end() && it->second.state == State::Done) {
      Raster r = std::move(it->second.raster);
      slots_.erase(it);
      return r;
    }
    if (it != slots_.end() && it->second.state == State::Working) return std::nullopt;
    if (it != slots_.end())
      for (auto q = queue_.begin(); q != queue_.end(); ++q)
        if (q->key == key) {
          queue_.erase(q);
          break;
        }
    slots_[key] = Slot{};
    queue_.push_front({key, std::move(d), pw, ph, crop, true});
  }
  wake_.notify_one();
  return std::nullopt;
}

std::optional<Raster> RasterPool::takeDone(const std::string& key) {
  std::lock_guard lock(m_);
  auto it = slots_.find(key);
  if (it == slots_.end() || it->second.state != State::Done) return std::nullopt;
  Raster r = std::move(it->second.raster);
  slots_.erase(it);
  return r;
}

void RasterPool::allow(std::size_t jobs) {
  {
    std::lock_guard lock(m_);
    allowed_ = jobs;
  }
  wake_.notify_all();
}

void RasterPool::waitIdle() {
  std::unique_lock lock(m_);
  done_.wait(lock, [&] { return working_ == 0 && (queue_.empty() || allowed_ == 0); });
}

void RasterPool::discard(Raster r) {
  if (r.rgba.empty()) return;
  {
    std::lock_guard lock(m_);
    trash_.push_back(std::move(r.rgba));
  }
  trashWake_.notify_one();
}

void RasterPool::reap() {
  std::unique_lock lock(m_);
  for (;;) {
    trashWake_.wait(lock, [&] { return stopping_ || !trash_.empty() || trimWanted_; });
    auto away = std::move(trash_);
    trash_.clear();
    const std::size_t n = away.size();
    const bool trim = std::exchange(trimWanted_, false);
    lock.unlock();
    away.clear();  // unmapped here, not on the thread that uploaded them
    if (trim) malloc_trim(0);
    lock.lock();
    discarded_ += n;
    trims_ += trim;
    if (stopping_ && trash_.empty()) return;
  }
}

void RasterPool::trimSoon() {
  {
    std::lock_guard lock(m_);
    trimWanted_ = true;
  }
  trashWake_.notify_one();
}

std::size_t RasterPool::trims() const {
  std::lock_guard lock(m_);
  return trims_;
}

std::size_t RasterPool::discarded() const {
  std::lock_guard lock(m_);
  return discarded_;
}

std::size_t RasterPool::failed() const {
  std::lock_guard lock(m_);
  return failed_;
}

bool RasterPool::known(const std::string& key) const {
  std::lock_guard lock(m_);
  return slots_.count(key) != 0;
}

std::optional<Raster> RasterPool::take(const std::string& key) {
  std::unique_lock lock(m_);
  auto it = slots_.find(key);
  if (it == slots_.end()) return std::nullopt;
  if (it->second.state == State::Queued) {
    for (auto q = queue_.begin(); q != queue_.end(); ++q)
      if (q->key == key) {
        queue_.erase(q);
        break;
      }
    slots_.erase(it);
    return std::nullopt;
  }
  done_.wait(lock, [&] { return slots_.at(key).state == State::Done; });
  auto at = slots_.find(key);
  Raster r = std::move(at->second.raster);
  slots_.erase(at);
  return r;
}

std::pair<std::vector<std::pair<std::string, Raster>>, bool> RasterPool::takeFinished(
    std::size_t most) {
  std::vector<std::pair<std::string, Raster>> out;
  std::size_t bytes = 0;
  bool more = false;
  std::lock_guard lock(m_);
  for (auto it = slots_.begin(); it != slots_.end();) {
    if (it->second.state == State::Done) {
      if (bytes >= most) {
        more = true;
        break;
      }
      bytes += it->second.raster.rgba.size();
      out.emplace_back(it->first, std::move(it->second.raster));
      it = slots_.erase(it);
    } else {
      ++it;
    }
  }
  return {std::move(out), more};
}

void RasterPool::work() {
  for (;;) {
    Job job;
    std::size_t jobCost = 0;
    {
      std::unique_lock lock(m_);
      // A job starts when the memory its pictures take while drawn fits beside the jobs in work
      // (one always may): three workers drawing full-screen pictures at once would otherwise
      // hold several times what they hand over.
      auto fits = [&] {
        return working_ == 0 || queue_.front().urgent ||
               inFlight_ + cost(queue_.front()) <= kInFlightBytes;
      };
      wake_.wait(lock, [&] { return stopping_ || (allowed_ > 0 && !queue_.empty() && fits()); });
      if (stopping_) break;
      if (allowed_ != SIZE_MAX) --allowed_;
      job = std::move(queue_.front());
      queue_.pop_front();
      ++working_;
      jobCost = cost(job);
      inFlight_ += jobCost;
      if (job.pw > 0) {
        Slot& slot = slots_[job.key];
        slot.state = State::Working;
        slot.bytes = pixels(job) * 4;
      }
    }
    // A handle of this job's own: librsvg handles are not shared between threads, and a parse
    // kept per worker and drawing would hold every document three times over.
    // Whatever the drawing throws (out of memory on a huge picture) ends this job alone: its
    // picture is handed over empty, which shows nothing and is not asked for again, and a mask
    // not built is built on the first hit test.
    bool failed = false;
    void* h = nullptr;
    try {
      h = job.drawing->newHandle();  // nullptr: a blank picture
    } catch (const std::exception&) {
      failed = true;
    }
    if (job.pw > 0) {
      Raster r;
      try {
        r = rasterise_(*job.drawing, h, job.pw, job.ph, job.crop);
      } catch (const std::exception&) {
        r = Raster{};
        failed = true;
      }
      {
        std::lock_guard lock(m_);
        Slot& s = slots_[job.key];
        s.raster = std::move(r);
        s.state = State::Done;
      }
      done_.notify_all();  // the picture is handed over before the mask is built
      wakeMainLoop();      // a frame may be waiting for it
    }
    try {
      if (!job.drawing->hitMaskReady()) job.drawing->buildHitMaskWith(h);
    } catch (const std::exception&) {
      failed = true;
    }
    Drawing::freeHandle(h);
    {
      std::lock_guard lock(m_);
      failed_ += failed;
      --working_;
      inFlight_ -= jobCost;
      if (job.pw == 0) masks_.erase(job.drawing.get());
    }
    done_.notify_all();
    wake_.notify_all();  // a job waiting for memory may fit now
  }
}

}  // namespace he
