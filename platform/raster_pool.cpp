#include "raster_pool.h"

namespace he {

RasterPool::RasterPool(int threads) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

RasterPool::~RasterPool() {
  {
    std::lock_guard lock(m_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void RasterPool::request(std::shared_ptr<const Drawing> d, int pw, int ph, const std::string& key, PixelRect crop) {
  {
    std::lock_guard lock(m_);
    if (slots_.count(key)) return;
    slots_[key] = Slot{};
    queue_.push_back({key, std::move(d), pw, ph, crop});
  }
  wake_.notify_one();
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

std::vector<std::pair<std::string, Raster>> RasterPool::takeFinished() {
  std::vector<std::pair<std::string, Raster>> out;
  std::lock_guard lock(m_);
  for (auto it = slots_.begin(); it != slots_.end();) {
    if (it->second.state == State::Done) {
      out.emplace_back(it->first, std::move(it->second.raster));
      it = slots_.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

void RasterPool::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      job = std::move(queue_.front());
      queue_.pop_front();
      ++working_;
      if (job.pw > 0) slots_[job.key].state = State::Working;
    }
    // A handle of this job's own: librsvg handles are not shared between threads, and a parse
    // kept per worker and drawing would hold every document three times over.
    void* h = job.drawing->newHandle();
    if (job.pw > 0) {
      Raster r = job.drawing->rasteriseWith(h, job.pw, job.ph, job.crop);
      {
        std::lock_guard lock(m_);
        Slot& s = slots_[job.key];
        s.raster = std::move(r);
        s.state = State::Done;
      }
      done_.notify_all();  // the picture is handed over before the mask is built
    }
    if (!job.drawing->hitMaskReady()) job.drawing->buildHitMaskWith(h);
    Drawing::freeHandle(h);
    {
      std::lock_guard lock(m_);
      --working_;
      if (job.pw == 0) masks_.erase(job.drawing.get());
    }
    done_.notify_all();
  }
}

}  // namespace he
