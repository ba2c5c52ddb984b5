// A seeded random player: taps whatever can be tapped, drags icons anywhere, swipes, scrolls the
// strip, types, presses back, leaves and resumes, resizes. After every move the game must still be
// sound, and when it stops the rest of the winning route must still play from where it stands.
//
// HE_SOAK_SEED (default 1) and HE_SOAK_STEPS (default 600) or HE_SOAK_MINUTES (wall time) choose
// the run; `make soak SEED=… MINUTES=…` runs it under the sanitizer build.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "scene/help.h"
#include "tests/soak/route.h"

namespace he::testing {
namespace {

// The process's resident set now (VmRSS) or at its peak (VmHWM), in KiB, from /proc/self/status.
long residentKiB(const char* which = "VmRSS:") {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(which, 0) == 0) return std::stol(line.substr(line.find_first_of("0123456789")));
  return -1;
}

std::string residentMiB() {
  return std::to_string(residentKiB() / 1024) + " MiB resident, peak " + std::to_string(residentKiB("VmHWM:") / 1024) +
         " MiB";
}

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return end && *end == '\0' && n >= 0 ? n : fallback;
}

// Every clip on the stage that a tap at its drawn point would reach.
void tappables(Stage& stage, Clip& c, std::vector<Clip*>& out) {
  if (!c.visible()) return;
  if (auto p = stage.pointInside(c)) {
    for (Clip* hit = stage.hitTest(*p); hit; hit = hit->parent())
      if (hit == &c) {
        if (!c.name().empty()) out.push_back(&c);
        break;
      }
  }
  for (const auto& k : c.children()) tappables(stage, *k, out);
}

std::string pathOf(const Clip& c) {
  std::string p;
  for (const Clip* k = &c; k && k->parent(); k = k->parent()) p = k->name() + (p.empty() ? "" : "." + p);
  return p.empty() ? "." : p;
}

class Soak {
 public:
  explicit Soak(unsigned seed) : rng_(seed) { fresh(); }

  // One random move; returns "" or the move that broke a rule, and which.
  std::string move() {
    if (roll(8) == 0) {  // now and then a move of the winning route, so that play goes deep
      if (std::string why = settle(); !why.empty()) return why;
      RoutePlayer route(*game_);
      std::string why = route.playNext();
      record(route.script());
      if (!why.empty()) return "the route could not go on: " + why;
      return check();
    }
    std::string line = pick();
    const std::string why = game_->run(line);
    record(line);
    if (game_->lifecycle().exited) {  // the player left the game: start it again
      fresh();
      return "";
    }
    if (!why.empty() && why.find("nothing drawn") == std::string::npos && why.find("not visible") == std::string::npos &&
        why.find("no object at") == std::string::npos)
      return "the driver refused \"" + line + "\": " + why;
    return check();
  }

  std::string finish() {
    if (std::string why = settle(); !why.empty()) return why;
    RoutePlayer rest(*game_);
    std::string why = rest.playToTheEnd();
    return why.empty() ? "" : why + "\n--- the route from there:\n" + rest.script();
  }

  // Wins from where the game stands with `play hint` lines alone, checking before each that the
  // step the hint names (if any: while the last keys' rods move there is none) is not done and can
  // be done now.
  std::string finishByHints() {
    if (std::string why = settle(); !why.empty()) return why;
    for (int n = 0; n < 120 && game_->probe().screen() != "cong"; ++n) {
      RoomScene* s = game_->scene();
      if (!s) return "no room scene on " + game_->probe().screen();
      // Once the last key is in the ending plays by itself, and no menu opens over it.
      const bool ending = s->endingRuns();
      std::string why = ending ? "" : game_->run("hint\n");
      if (!ending) record("hint\n");
      if (!why.empty()) return why;
      const RouteStep* named = ending ? nullptr : s->help().step();
      if (named && holds(named->done, game_->stage())) return "the hint names a step already done: " + named->done;
      if (named && !holds(named->needs, game_->stage())) return "the hint names a step not yet possible: " + named->done;
      why = game_->run("play hint\n");
      record("play hint\n");
      if (!why.empty()) return why;
    }
    return game_->probe().screen() == "cong" ? "" : "120 hints did not win the game";
  }

  // The last moves (a long run keeps no more: the seed and the move's number play it again).
  std::string log() const {
    std::string out;
    if (leftOut_ > 0)
      out = "(the first " + std::to_string(leftOut_) + " moves left out: HE_SOAK_SEED and HE_SOAK_STEPS play them)\n";
    for (const auto& m : log_) out += m;
    return out;
  }
  long steps = 0;

 private:
  static constexpr std::size_t kLoggedMoves = 400;
  void record(const std::string& move) {
    log_.push_back(move);
    if (log_.size() > kLoggedMoves) {
      log_.pop_front();
      ++leftOut_;
    }
  }

  void fresh() {
    game_.reset();
    game_ = std::make_unique<GameFixture>();
    game_->run(kIntoTheRoom);
    seen_.clear();
  }

  int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string pick() {
    Stage& st = game_->stage();
    const int w = 800, h = 480;
    switch (roll(20)) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: {  // a tap on anything
        std::vector<Clip*> all;
        tappables(st, st.root(), all);
        if (all.empty()) return "wait 100\n";
        return "tap " + pathOf(*all[static_cast<size_t>(roll(static_cast<int>(all.size())))]) + "\n";
      }
      case 8: case 9: case 10: {  // an icon of the strip dragged onto anything
        RoomScene* s = game_->scene();
        if (!s || !s->clip().onStage() || s->andInvArray.size() < 2) return "wait 50\n";
        Clip* ic = s->andInvArray[1 + static_cast<size_t>(roll(static_cast<int>(s->andInvArray.size()) - 1))];
        std::vector<Clip*> all;
        tappables(st, s->clip(), all);
        if (all.empty()) return "wait 50\n";
        return "drag " + pathOf(*ic) + " " + pathOf(*all[static_cast<size_t>(roll(static_cast<int>(all.size())))]) + "\n";
      }
      case 11:
        return "swipe " + std::to_string(roll(w)) + " " + std::to_string(roll(h)) + " " + std::to_string(roll(w)) +
               " " + std::to_string(roll(h)) + "\n";
      case 12:
        return std::string("press gameAll.games.") + (roll(2) ? "Larrow" : "Rarrow") + "\nframes " +
               std::to_string(roll(60)) + "\nrelease\n";
      case 13: {
        static const char* texts[] = {"1", "38", "3851", "abc", "\\b", "9\\b\\b7", "!?%", "0000000000000"};
        return std::string("type ") + texts[roll(8)] + "\n";
      }
      case 14: return roll(3) ? "key back\n" : "key menu\n";
      case 15: return "deactivate\nwait " + std::to_string(roll(800)) + "\nactivate\n";
      case 16: {
        static const char* shapes[] = {"800 480", "2400 1080", "1080 2400", "1280 720"};
        return std::string("resize ") + shapes[roll(4)] + "\n";
      }
      default: return "wait " + std::to_string(roll(2000)) + "\n";
    }
  }

  // The rules every state must keep.
  std::string check() {
    Stage& st = game_->stage();
    if (!st.faults().empty()) return "a script error was logged: " + st.faults().front();
    RoomScene* s = game_->scene();
    if (game_->probe().screen() != "game" || !s) {
      seen_.clear();  // a new game starts from a clean world
      return "";
    }
    std::set<std::string> names;
    for (const auto& n : s->stripNames())
      if (!names.insert(n).second) return "the icon " + n + " is in the strip twice";
    for (const auto& f : MyVar::fields()) {
      auto b = std::get_if<bool*>(&f.ref);
      if (!b) continue;
      const std::string name(f.name);
      if (name == "IsClick") continue;
      if (**b) seen_.insert(name);
      else if (seen_.count(name)) return "the world-state flag " + name + " fell back to false";
    }
    // Whatever locked the scene has ended within a few seconds. The scene is asked for afresh
    // after every step: a step may end the game and take the scene away.
    auto locked = [&] {
      RoomScene* now = game_->probe().screen() == "game" ? game_->scene() : nullptr;
      return now && !(now->clip().mouseEnabled() && now->clip().mouseChildren());
    };
    for (int i = 0; i < 100 && locked(); ++i) game_->step(100);
    if (locked()) return "the scene kept its input locked for 10 s";
    return "";
  }

  // Closes whatever panel the random player left open and brings the game back to the room.
  std::string settle() {
    struct Closer {
      const char* open;  // an expectation that holds while the panel is open
      const char* close;  // the command that closes it
    };
    static const Closer closers[] = {
        {"expect visible gameAll.exitBg true", "tap gameAll.exitBg.conBtn"},
        {"expect visible gameAll.soundMc true", "tap gameAll.soundMc.cls"},
        {"expect field gameAll.games.instMc y 0", "tap gameAll.games.instMc.clsBtn"},
        {"expect field gameAll.games.moreMc y 0", "tap gameAll.games.moreMc.closeBtn"},
        {"expect field gameAll.games.catMc y 0", "tap gameAll.games.catMc.closeBtn"},
        {"expect visible gameAll.games.HelpMc true", "tap gameAll.games.HelpMc.clsBtn"},
        // The twin player never becomes ready, so the walkthrough has no close button: the back key.
        {"expect visible gameAll.games.wthrough1 true", "key back"},
    };
    game_->run("resize 800 480\nactivate\nwait 3000\n");
    for (int round = 0; round < 8; ++round) {
      if (game_->probe().screen() != "game") {
        fresh();
        continue;
      }
      std::string open;
      for (const auto& c : closers)
        if (game_->run(std::string(c.open) + "\n").empty()) {
          game_->run(std::string(c.close) + "\nwait 600\n");
          open += std::string(", ") + c.close;
        }
      if (open.empty()) return "";
      if (round == 7) return "panels stay open:" + open;
    }
    return "";
  }

  std::mt19937 rng_;
  std::unique_ptr<GameFixture> game_;
  std::set<std::string> seen_;
  std::deque<std::string> log_;
  long leftOut_ = 0;
};

TEST(Soak, RandomPlayKeepsTheGameSoundAndWinnable) {
  const auto seed = static_cast<unsigned>(envNumber("HE_SOAK_SEED", 1));
  const long minutes = envNumber("HE_SOAK_MINUTES", 0);
  const long maxSteps = minutes > 0 ? 0 : envNumber("HE_SOAK_STEPS", 600);
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
  Soak soak(seed);
  std::string atStart;
  // Memory is measured from the first minute on (by then every view, panel and cache has been
  // met) to the end of the random play, before the route is played to its end: the anonymous
  // resident memory, what the process allocated (the pages of its libraries come and go with the
  // machine's other work).
  const auto settled = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  long fromKiB = -1, fromMove = 0;
  for (long n = 0; minutes > 0 ? std::chrono::steady_clock::now() < until : n < maxSteps; ++n) {
    std::string why = soak.move();
    ++soak.steps;
    if (n == 99) atStart = residentMiB();
    if (fromKiB < 0 && std::chrono::steady_clock::now() >= settled) {
      fromKiB = residentKiB("RssAnon:");
      fromMove = soak.steps;
    }
    ASSERT_EQ(why, "") << "seed " << seed << ", move " << n + 1 << "; the moves so far:\n" << soak.log();
  }
  const long toKiB = residentKiB("RssAnon:"), toMove = soak.steps;
  std::string why = soak.finish();
  EXPECT_EQ(why, "") << "seed " << seed << ", after " << soak.steps << " moves:\n" << soak.log();
  std::cout << "soak: seed " << seed << ", " << soak.steps << " moves; after 100 moves " << atStart << ", at the end "
            << residentMiB() << "\n";
  if (fromKiB < 0 || toMove - fromMove < 1000) {
    std::cout << "soak: growth not measured (it is measured after the first minute, over 1000 moves or more)\n";
  } else {
    double mib = static_cast<double>(toKiB - fromKiB) / 1024;
    std::printf("soak: growth after the first minute %+.2f MiB over %ld moves: %+.3f MiB per 10000 moves%s\n", mib,
                toMove - fromMove, mib * 10000 / static_cast<double>(toMove - fromMove),
#if defined(__SANITIZE_ADDRESS__)
                " (sanitizer build: its quarantine holds freed memory)"
#else
                ""
#endif
    );
  }
}

}  // namespace
}  // namespace he::testing

namespace he::testing {
namespace {

// From wherever random play leaves a game, the hints alone win it.
TEST(Soak, HintsAloneWinFromWhereRandomPlayStops) {
  for (unsigned seed : {2u, 3u}) {
    Soak soak(seed);
    for (int n = 0; n < 150; ++n) ASSERT_EQ(soak.move(), "") << "seed " << seed << "; the moves:\n" << soak.log();
    EXPECT_EQ(soak.finishByHints(), "") << "seed " << seed << "; the moves:\n" << soak.log();
  }
}

}  // namespace
}  // namespace he::testing
