// Internal to the renderer: worker threads that rasterise drawings ahead of need, so that a
// view shown for the first time finds its pictures ready instead of drawing them on the spot.
// The same parse that draws a picture also builds the drawing's hit mask when it has none, so
// the first tap on a view shown or prepared finds its masks built. A worker parses the SVG for
// each job and lets it go after: no worker keeps parsed documents.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "svg.h"

namespace he {

class RasterPool {
 public:
  // How a job's picture is drawn (a drawing's own rasteriser, unless a test gives another). What
  // it throws (std::bad_alloc for a huge picture) ends that job alone: its picture is empty.
  using Rasterise = Raster (*)(const Drawing& d, void* handle, int pw, int ph, PixelRect crop);
  explicit RasterPool(int threads, Rasterise rasterise = nullptr);
  ~RasterPool();
  RasterPool(const RasterPool&) = delete;
  RasterPool& operator=(const RasterPool&) = delete;

  // Queues `d` at pw × ph under `key`, unless that key is already queued, in work or done.
  // `crop`: only that part of the pw × ph picture.
  void request(std::shared_ptr<const Drawing> d, int pw, int ph, const std::string& key,
               PixelRect crop = {});
  // The raster for `key`: done ones at once; one in work is waited for; one still queued is
  // taken back (the caller draws it itself). nullopt for a key never asked for. A picture whose
  // drawing failed (the rasteriser threw) is done and empty (0 × 0): it shows nothing.
  std::optional<Raster> take(const std::string& key);
  // Moves out finished rasters (to become textures), up to about `most` bytes; the flag says
  // whether more are left.
  std::pair<std::vector<std::pair<std::string, Raster>>, bool> takeFinished(std::size_t most);
  std::vector<std::pair<std::string, Raster>> takeFinished() {
    return takeFinished(SIZE_MAX).first;
  }
  bool known(const std::string& key) const;
  // The raster for `key` when it is done (taken), else nullopt; nothing else changes.
  std::optional<Raster> takeDone(const std::string& key);
  // Without waiting: the raster for `key` when it is done (taken); otherwise it is asked for
  // first in line (queued now if it was not), and nullopt.
  std::optional<Raster> takeOrHurry(std::shared_ptr<const Drawing> d, int pw, int ph,
                                    const std::string& key, PixelRect crop = {});
  // Queues building `d`'s hit mask alone (a drawing drawn on the main thread, or not drawn).
  void requestMask(std::shared_ptr<const Drawing> d);
  // A finished picture for `key` that was drawn elsewhere (kept from an earlier run), unless the
  // key is already queued, in work or done.
  void offer(const std::string& key, Raster r);
  // Lets go of a picture's memory on a thread of the pool's own: a large one is unmapped page by
  // page, which the main thread should not wait for after its upload.
  void discard(Raster r);
  // Gives the memory the malloc arenas keep back to the system, on that same thread.
  void trimSoon();
  // Pictures let go of that way so far, and trims done (for tests).
  std::size_t discarded() const;
  std::size_t trims() const;
  // Jobs queued or in work (for tests).
  std::size_t pending() const;
  // Forgets the pictures queued and not begun (the views they were for are no longer next);
  // masks, pictures a frame waits for (takeOrHurry), pictures in work and finished ones stay.
  void dropQueued();
  // Bytes of the pictures in work or finished and not yet taken.
  std::size_t heldBytes() const;
  // For tests: only so many more jobs start (SIZE_MAX: any), and a wait until no job is in work
  // and none may start.
  void allow(std::size_t jobs);
  void waitIdle();
  // Jobs whose drawing threw (for tests).
  std::size_t failed() const;

 private:
  struct Job {
    std::string key;
    std::shared_ptr<const Drawing> drawing;
    int pw, ph;  // 0 × 0: the hit mask alone
    PixelRect crop;
    bool urgent = false;  // a frame waits for it: it starts whatever the others hold
  };
  enum class State { Queued, Working, Done };
  struct Slot {
    State state = State::Queued;
    Raster raster;
    std::size_t bytes = 0;  // what it will hold, while in work
  };
  void work();
  void reap();                                // the thread that lets go of discarded pictures
  static std::size_t cost(const Job& job);    // bytes a job holds while it runs
  static std::size_t pixels(const Job& job);  // of its picture (the part drawn)
  static constexpr std::size_t kInFlightBytes = 12u << 20;

  mutable std::mutex m_;
  std::condition_variable wake_, done_;
  std::deque<Job> queue_;
  std::unordered_map<std::string, Slot> slots_;
  std::unordered_set<const Drawing*> masks_;  // mask-only jobs queued or in work
  std::size_t working_ = 0;
  std::size_t inFlight_ = 0;  // cost() of the jobs in work
  bool stopping_ = false;
  std::size_t allowed_ = SIZE_MAX;
  std::condition_variable trashWake_;
  std::vector<std::vector<std::uint8_t>> trash_;  // pictures' memory to let go of
  std::size_t discarded_ = 0;
  bool trimWanted_ = false;
  std::size_t trims_ = 0;
  Rasterise rasterise_;
  std::size_t failed_ = 0;
  std::vector<std::thread> threads_;
  std::thread reaper_;
};

}  // namespace he
