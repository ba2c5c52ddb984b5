// The walkthrough's player makes its libmpv parts on a thread of its own for each load. A second
// load ("play again" just after a game began) must not wait on the game's thread for the maker of
// the first, and the first's player, made after all, must be let go of, never taken over. The
// makers here are stand-ins that block until the test releases them: the test counts what
// happened when, it times nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "platform/services/mpv_video.h"

namespace he {
namespace {

// Makes that block until released. The first make's player is a token that nothing may use (the
// load it is for is replaced before it is made); the others make none.
class HeldMakes {
 public:
  MpvParts parts() {
    return {[this](bool, const MpvWake&) {
              std::unique_lock lock(m_);
              const int n = ++entered_;
              cv_.notify_all();
              // Bounded, so that a player that waits for it fails the test rather than hangs it.
              if (!cv_.wait_for(lock, std::chrono::seconds(60), [&] { return released_.count(n); }))
                timedOut_.insert(n);
              ended_.insert(n);
              return n == 1 ? MpvMade{reinterpret_cast<mpv_handle*>(std::uintptr_t{1}), nullptr}
                            : MpvMade{};
            },
            [this](MpvMade made) {
              std::lock_guard lock(m_);
              letGo_.push_back(reinterpret_cast<std::uintptr_t>(made.h));
              cv_.notify_all();
            }};
  }
  void waitEntered(int n) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_ >= n; });
  }
  void release(int n) {
    std::lock_guard lock(m_);
    released_.insert(n);
    cv_.notify_all();
  }
  void waitLetGo(std::size_t n) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(60), [&] { return letGo_.size() >= n; });
  }
  bool ended(int n) {
    std::lock_guard lock(m_);
    return ended_.count(n) != 0;
  }
  std::vector<std::uintptr_t> letGo() {
    std::lock_guard lock(m_);
    return letGo_;
  }
  std::set<int> timedOut() {
    std::lock_guard lock(m_);
    return timedOut_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int entered_ = 0;
  std::set<int> released_, ended_, timedOut_;
  std::vector<std::uintptr_t> letGo_;
};

TEST(VideoPlayer, AQuickReloadDoesNotWaitForTheMakerBefore) {
  HeldMakes makes;
  auto player = makeMpvVideoPlayer(false, makes.parts());
  int first = 0, second = 0;
  player->load("first.mp4", [&] { ++first; });
  makes.waitEntered(1);
  player->load("second.mp4", [&] { ++second; });
  EXPECT_FALSE(makes.ended(1)) << "the second load waited for the first one's maker";
  makes.waitEntered(2);

  // The second load's loader is there at once; the first's never comes.
  player->poll();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  // The first maker ends while the second still makes: its player is let go of on its own
  // thread, and the player does not take it over (it would drive a token that is no player).
  makes.release(1);
  makes.waitLetGo(1);
  EXPECT_EQ(makes.letGo(), std::vector<std::uintptr_t>{1});
  player->poll();
  EXPECT_FALSE(player->loaded());

  makes.release(2);
  player.reset();  // joins the second maker
  EXPECT_EQ(makes.letGo(), std::vector<std::uintptr_t>{1}) << "a player let go of twice";
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(makes.timedOut().empty());
}

}  // namespace
}  // namespace he
