// The display runtime on its own, over a small fixture pack from tests/data/<pack>/, with
// recording services and a clock stepped by hand. No game code and no real content.
//
// Behaviour comes from the test: every symbol named with record() or onFrame() gets a Recorder,
// which writes to the trace
//   "+name"    when an instance is made (name: its instance name; the root is "root")
//   "-name"    when that instance is destroyed
//   "name@F"   each time the instance enters frame F, before the test's own script for F runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/behaviour.h"
#include "platform/content.h"
#include "platform/net/fake_http.h"
#include "platform/services.h"
#include "platform/stage.h"

namespace he::runtime_test {

inline std::string dataDir(const std::string& pack) {
  return std::string(HE_TEST_DATA) + "/" + pack;
}

using Trace = std::vector<std::string>;

// The entries of `t` that do not start with `prefix` ("-": leave out the destructions).
inline Trace without(const Trace& t, char prefix) {
  Trace out;
  for (const auto& s : t)
    if (s.empty() || s[0] != prefix) out.push_back(s);
  return out;
}

inline std::string joined(const Trace& t) {
  std::string out;
  for (const auto& s : t) out += (out.empty() ? "" : " | ") + s;
  return out;
}

class Runtime;

class Recorder : public Behaviour {
 public:
  using Script = std::function<void(Recorder&)>;
  Recorder(Clip& c, Runtime& rt);
  ~Recorder() override;

  void log(const std::string& line);
  // Which instance this is: made in this order since the runtime was built, the root first.
  int serial() const { return serial_; }
  // Frames entered so far: state that a kept instance keeps and a fresh one starts again.
  int entries() const { return entries_; }

  // The clip's own callbacks and child lookup, open to the tests' scripts.
  using Behaviour::after;
  using Behaviour::bound;
  using Behaviour::every;
  using Behaviour::get;
  using Behaviour::handle;
  using Behaviour::listen;
  using Behaviour::offThread;
  using Behaviour::tween;
  using Behaviour::unlisten;

 private:
  Runtime& rt_;
  std::string name_;
  int serial_;
  int entries_ = 0;
};

class Runtime {
 public:
  explicit Runtime(const std::string& pack)
      : lib_(loadContent(dataDir(pack), dataDir(pack))),
        stage_(std::make_unique<Stage>(
            *lib_, registry_, Services{&sound, &http, &urls, &video, nullptr, &lifecycle})) {}
  ~Runtime() { stage_->shutdown(); }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Before start(): instances of `symbol` record into the trace.
  void record(const std::string& symbol) {
    if (!lib_->symbol(symbol))
      throw std::runtime_error("no symbol " + symbol + " in the fixture pack");
    if (!registry_.has(symbol))
      registry_.add(symbol, [this](Clip& c) { return std::make_unique<Recorder>(c, *this); });
  }
  // Before start(): the script an instance of `symbol` runs on entering `frame` (it records too).
  void onFrame(const std::string& symbol, int frame, Recorder::Script fn) {
    record(symbol);
    scripts_[symbol][frame] = std::move(fn);
  }

  // Creates the root and runs the set-ups, as a host does before the first frame.
  void start() { stage_->start(); }
  void frames(int n) { stage_->advance(n * stage_->frameMs()); }
  void wait(double ms) { stage_->advance(ms); }
  // Runs `fn` the way an event handler runs: the frame scripts it queues run when it returns.
  void handle(const std::function<void()>& fn) {
    fn();
    stage_->drainScripts();
  }

  Stage& stage() { return *stage_; }
  Clip& root() { return stage_->root(); }
  // The clip at a dot path below the root ("" is the root); a missing one fails the test.
  Clip& at(std::string_view path) {
    if (path.empty()) return root();
    Clip* c = root().find(path);
    if (!c) throw std::runtime_error("no clip at `" + std::string(path) + "`");
    return *c;
  }
  Recorder& recorder(std::string_view path) {
    auto* r = at(path).as<Recorder>();
    if (!r) throw std::runtime_error("`" + std::string(path) + "` has no recorder");
    return *r;
  }
  // The trace so far, cleared.
  Trace take() { return std::exchange(trace, {}); }

  Trace trace;  // before the stage: instances log into it while they are destroyed
  RecordingSound sound;
  FakeHttp http;
  RecordingUrlOpener urls;
  RecordingVideoPlayer video;
  RecordingLifecycle lifecycle;

 private:
  friend class Recorder;
  std::unique_ptr<Library> lib_;
  BehaviourRegistry registry_;
  std::map<std::string, std::map<int, Recorder::Script>> scripts_;
  int made_ = 0;
  std::unique_ptr<Stage> stage_;
};

inline Recorder::Recorder(Clip& c, Runtime& rt)
    : Behaviour(c), rt_(rt), name_(c.name()), serial_(++rt.made_) {
  log("+" + name_);
  const auto& own = rt.scripts_[c.symbol()->name];
  for (int f = 1; f <= c.totalFrames(); ++f) {
    auto it = own.find(f);
    Script fn = it == own.end() ? Script() : it->second;
    frameScript(f, [this, f, fn] {
      ++entries_;
      log(name_ + "@" + std::to_string(f));
      if (fn) fn(*this);
    });
  }
}

inline Recorder::~Recorder() { log("-" + name_); }

inline void Recorder::log(const std::string& line) { rt_.trace.push_back(line); }

}  // namespace he::runtime_test
