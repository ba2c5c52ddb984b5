// The whole game in-process, on the real content pack, with recording services and a stepped
// clock — for tests that need to reach inside (the probe, the congratulations screen) or to run a
// script of the automation driver from a string.
//
// HTTP is the scripted twin (`http()`), which fails every request nothing scripted answers, as a
// host that refuses at once; a test that needs answers from the first frame on passes a FakeHttp
// it scripted. The clock then takes no real time. A test that plays against a real server passes
// `realHttp(...)`, and the clock keeps to real time while a request is in flight.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "app/root.h"
#include "app/shell.h"
#include "build_settings.h"
#include "game/game.h"
#include "platform/driver/script.h"
#include "platform/net/fake_http.h"
#include "platform/pacer.h"
#include "platform/stage.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he::testing {

// Another content pack (a copy with more members), more behaviours bound beside the game's and
// more rows of the use table.
struct GamePack {
  std::string contentDir = build::kContentDir;
  std::function<void(BehaviourRegistry&)> more;
  std::span<const UseRow> use = {};
};

// A copy of the content pack in a folder of its own (removed with it), to add to or break:
// `edit` replaces the first `from` in one of its files, and fails the test when it is not there.
class PackCopy {
 public:
  explicit PackCopy(const std::string& name)
      : dir_(std::filesystem::path(::testing::TempDir()) / ("he_pack_" + std::to_string(::getpid()) + "_" + name)) {
    std::filesystem::remove_all(dir_);
    std::filesystem::copy(build::kContentDir, dir_, std::filesystem::copy_options::recursive);
  }
  ~PackCopy() { std::filesystem::remove_all(dir_); }
  PackCopy(const PackCopy&) = delete;
  PackCopy& operator=(const PackCopy&) = delete;

  void edit(const std::string& file, const std::string& from, const std::string& to) {
    std::stringstream in;
    in << std::ifstream(dir_ / file).rdbuf();
    std::string text = in.str();
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(dir_ / file) << text;
  }
  std::string dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

class GameFixture : public DriverTarget {
 public:
  explicit GameFixture(GameConfig config = offline(), std::unique_ptr<HttpService> http = nullptr,
                       const GamePack& pack = {}) {
    MyVar::resetch();
    MyVar::gcount = 0;
    MyVar::IsClick = false;
    MyVar::cframe = 0;
    library_ = loadContent(pack.contentDir, build::kSoundDir);
    registerBehaviours(registry_, config, pack.use);
    if (pack.more) pack.more(registry_);
    for (const auto& s : library_->sounds()) sound_.load(s.id, s.path);
    http_ = http ? std::move(http) : std::make_unique<FakeHttp>();
    fake_ = dynamic_cast<FakeHttp*>(http_.get());
    const auto pacing = fake_ ? SteppedClock::Pacing::none : SteppedClock::Pacing::realTime;
    Services sv{&sound_, http_.get(), &urls_, &video_, config.hasRatingService ? &rating_ : nullptr, &life_};
    stage_ = std::make_unique<Stage>(*library_, registry_, sv);
    probe_ = makeGameProbe(*stage_);
    clock_ = std::make_unique<SteppedClock>(*stage_, *http_, pacing);
    stage_->start();
    step(stage_->frameMs());  // the first display frame, as the hosts run it
  }
  ~GameFixture() override {
    stage_->shutdown();
    probe_.reset();
    stage_.reset();
  }

  static std::unique_ptr<HttpService> realHttp(HttpTimeouts timeouts) { return makeCurlHttp(timeouts); }

  // The scripted twin, unless the fixture plays against a real server.
  FakeHttp& http() { return must(fake_, "scripted HTTP (this fixture plays against a real server)"); }

  static GameConfig offline() {
    GameConfig c = GameConfig::fromBuild();
    c.probeHost = "127.0.0.1:9";
    return c;
  }

  // ---- DriverTarget
  Stage& stage() override { return *stage_; }
  void step(double ms) override { clock_->step(ms); }
  std::string shot(const std::string&) override { return ""; }
  void resize(int w, int h) override { stage_->resize(w, h); }
  RecordingSound& sound() override { return sound_; }
  RecordingLifecycle& lifecycle() override { return life_; }
  GameProbe& probe() override { return *probe_; }

  // Runs script lines; returns "" when every expectation held, else the failure.
  std::string run(const std::string& script) {
    // Test processes run side by side: the file name carries the process id.
    std::string path = ::testing::TempDir() + "/he_script_" + std::to_string(::getpid()) + "_" +
                       std::to_string(++scripts_) + ".txt";
    std::ofstream(path) << script;
    std::ostringstream err;
    runScript(path, *this, err);
    std::remove(path.c_str());
    return err.str();
  }

  // Steps until `done` holds or `ms` of game time have passed; returns whether it held.
  template <class F>
  bool stepUntil(F done, double ms) {
    for (double t = 0; t < ms; t += stage_->frameMs()) {
      if (done()) return true;
      step(stage_->frameMs());
    }
    return done();
  }

  AppRoot& root() { return must(stage_->root().as<AppRoot>(), "the root"); }
  GameShell& shell() { return must(must(stage_->root().child("gameAll"), "gameAll").as<GameShell>(), "the shell"); }
  RoomScene* scene() {
    Clip* c = stage_->root().find("gameAll.games");
    return c ? c->as<RoomScene>() : nullptr;
  }

  template <class T>
  static T& must(T* p, const char* what) {
    if (!p) throw std::runtime_error(std::string("no ") + what);
    return *p;
  }

  RecordingSound sound_;
  RecordingUrlOpener urls_;
  RecordingVideoPlayer video_;
  RecordingRating rating_;
  RecordingLifecycle life_;

 private:
  std::unique_ptr<Library> library_;
  BehaviourRegistry registry_;
  std::unique_ptr<HttpService> http_;
  FakeHttp* fake_ = nullptr;
  std::unique_ptr<Stage> stage_;
  std::unique_ptr<GameProbe> probe_;
  std::unique_ptr<SteppedClock> clock_;
  int scripts_ = 0;
};

// The first clip of `symbol` below `c`, at any depth, as the stage shows it now.
inline Clip* findSymbol(Clip& c, const std::string& symbol) {
  for (const auto& ch : c.children()) {
    if (ch->symbol() && ch->symbol()->name == symbol) return ch.get();
    if (Clip* f = findSymbol(*ch, symbol)) return f;
  }
  return nullptr;
}

// Whether the content of `def` places `symbol` on any of its frames, at any depth.
inline bool places(const SymbolDef& def, const std::string& symbol) {
  for (const auto& layer : def.layers)
    for (const auto& key : layer.keys)
      for (const auto& e : key.elements)
        if (e.kind == ElementDef::Kind::Place && e.symbol &&
            (e.symbol->name == symbol || places(*e.symbol, symbol)))
          return true;
  return false;
}

// The views (labels of the scene's frames) whose content places `symbol`, at any depth: where
// the house puts a member of a family.
inline std::vector<std::string> viewsPlacing(const SymbolDef& scene, const std::string& symbol) {
  std::vector<std::string> out;
  for (int f = 2; f <= scene.frames; ++f) {
    for (const auto& layer : scene.layers) {
      const KeyDef* key = layer.keyAt(f);
      bool found = false;
      for (const auto& e : key ? key->elements : std::vector<ElementDef>{})
        if (e.kind == ElementDef::Kind::Place && e.symbol &&
            (e.symbol->name == symbol || places(*e.symbol, symbol)))
          found = true;
      if (found) {
        out.push_back(scene.labelOn(f));
        break;
      }
    }
  }
  return out;
}

// A boolean of the world state by its name (`yball1_Hitted`, `yballs`).
inline bool& flag(const std::string& name) {
  auto f = MyVar::field(name);
  if (!f || !std::holds_alternative<bool*>(*f)) throw std::runtime_error("no flag " + name);
  return *std::get<bool*>(*f);
}

// The driver's lines from the start screen into the room: play, skip the instructions, and wait
// out the loading overlay (offline the probe fails at once, and the overlay goes at its 25th poll,
// 2.5 s in).
inline const std::string kIntoTheRoom = "tap gameAll.playbtn\ntap gameAll.skipbtn\nwait 2600\n";

// A test that starts on the game's "game" screen, the loading overlay gone and the bar set up.
class InGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.run(kIntoTheRoom + "expect visible gameAll.bLoader false\n"), "");
    ASSERT_NE(game.scene(), nullptr);
  }
  RoomScene& scene() { return GameFixture::must(game.scene(), "room scene"); }
  std::string view() { return scene().clip().frameLabel(); }
  Clip& icon(const char* name) { return GameFixture::must(scene().icon(name), name); }
  Clip* at(const std::string& path) { return scene().clip().find(path); }
  // Whole display frames (33⅓ ms), so that taps fall between frames as a player's do.
  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(game.stage().frameMs());
  }
  std::string tap(const Clip& c) { return game.run("tap " + c.path() + "\n"); }
  // Whether the scene holds the input lock: no swipe turns the wall, no tap reaches the room.
  bool locked() { return scene().swipe || !scene().clip().mouseEnabled(); }
  // A fresh world in the same game: the world state reset, every icon hidden and out of the strip,
  // then `names` put in the strip in that order.
  void freshStrip(std::initializer_list<std::string> names = {}) {
    MyVar::resetch();
    MyVar::cframe = 2;
    while (scene().andInvArray.size() > 1) scene().invSpliceFun(scene().andInvArray.back());
    for (Clip* c : scene().invArray)
      if (c) c->setVisible(false);
    for (const std::string& n : names) put(n);
  }
  // The icon `name` shown and appended to the strip, as the end of its collect sequence does.
  void put(const std::string& name) {
    icon(name.c_str()).setVisible(true);
    scene().andInvFunc(&icon(name.c_str()));
  }
  // How often the effect `id` was played (of the playbacks the twin keeps).
  int sounds(const std::string& id) {
    const auto& log = game.sound_.log();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.id == id; }));
  }

  GameFixture game;
};

}  // namespace he::testing
