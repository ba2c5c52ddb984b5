// Per-frame costs of the game, each beside what it is measured against (`make bench` puts them in
// one table):
//   Frame/VIEW       the full frame (draw + present) of the busiest views, drawn again with the
//                    cache warm, as a window redraws them;
//   RawCopies/VIEW   the same frame as bare SDL_RenderCopy calls of the same textures to the same
//                    places (recorded from the frame above), then the present;
//   IdleRenders/...  the frames an idle screen draws in 5 s of its clock (a game view: one per
//                    clock second; the start screen: none);
//   FirstTap         the main-thread cost of the first tap in each of the views, the worst kept;
//   FirstFrameOfANewView, StartScreenRender: the frame that first shows a view, and the start
//                    screen's frame.
// Everything draws with the software renderer into an 800×480 surface, as the headless host.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "game/game.h"
#include "platform/renderer.h"
#include "platform/stage.h"

// ---- the copies a frame makes, recorded where the renderer calls SDL
namespace {

struct Copy {
  enum Kind { Plain, Turned, ClipOn, ClipOff } kind;
  SDL_Texture* tex = nullptr;
  SDL_FRect dst{};
  double angle = 0;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  Uint8 alpha = 255;
  SDL_Rect clip{};
};
std::vector<Copy>* recording = nullptr;

template <class F>
F* next(const char* name) {
  return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

Uint8 alphaOf(SDL_Texture* t) {
  Uint8 a = 255;
  SDL_GetTextureAlphaMod(t, &a);
  return a;
}

}  // namespace

extern "C" {
int SDL_RenderCopyF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst) {
  static auto* const real =
      next<int(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*)>("SDL_RenderCopyF");
  if (recording && dst)
    recording->push_back({Copy::Plain, t, *dst, 0, SDL_FLIP_NONE, alphaOf(t), {}});
  return real(r, t, src, dst);
}
int SDL_RenderCopyExF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* src, const SDL_FRect* dst,
                      double angle, const SDL_FPoint* centre, SDL_RendererFlip flip) {
  static auto* const real =
      next<int(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*, double,
               const SDL_FPoint*, SDL_RendererFlip)>("SDL_RenderCopyExF");
  if (recording && dst) recording->push_back({Copy::Turned, t, *dst, angle, flip, alphaOf(t), {}});
  return real(r, t, src, dst, angle, centre, flip);
}
int SDL_RenderSetClipRect(SDL_Renderer* r, const SDL_Rect* rect) {
  static auto* const real = next<int(SDL_Renderer*, const SDL_Rect*)>("SDL_RenderSetClipRect");
  if (recording)
    recording->push_back({rect ? Copy::ClipOn : Copy::ClipOff,
                          nullptr,
                          {},
                          0,
                          SDL_FLIP_NONE,
                          255,
                          rect ? *rect : SDL_Rect{}});
  return real(r, rect);
}
}

namespace he {
namespace {

// The game from its start, stepped by hand, drawn into an offscreen surface.
struct Game {
  Game() {
    library = loadContent(build::kContentDir, build::kSoundDir);
    GameConfig c = GameConfig::fromBuild();
    c.probeHost = "127.0.0.1:9";
    registerBehaviours(registry, c);
    for (const auto& s : library->sounds()) sound.load(s.id, s.path);
    http = makeCurlHttp({1000, 2000});
    stage = std::make_unique<Stage>(*library, registry,
                                    Services{&sound, http.get(), &urls, &video, nullptr, &life});
    probe = makeGameProbe(*stage);
    stage->start();
    frames(30);
    surf = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surf);
    renderer = std::make_unique<Renderer>(sdl);
    frame();
  }
  ~Game() {
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surf);
    stage->shutdown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      http->poll();
      stage->advance(stage->frameMs());
    }
  }
  void frame() {
    renderer->draw(*stage);
    SDL_RenderPresent(sdl);
    stage->markDrawn();
  }
  // The room scene on `view`, its pictures drawn.
  void toGame() {
    probe->showScreen("game");
    frames(90);
    frame();
  }
  void show(const std::string& view) {
    probe->showView(view);
    frames(2);
    frame();
    frame();
  }

  std::unique_ptr<Library> library;
  BehaviourRegistry registry;
  RecordingSound sound;
  RecordingUrlOpener urls;
  RecordingVideoPlayer video;
  RecordingLifecycle life;
  std::unique_ptr<HttpService> http;
  std::unique_ptr<Stage> stage;
  std::unique_ptr<GameProbe> probe;
  SDL_Surface* surf = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
};

std::vector<std::string> allViews() {
  std::vector<std::string> v{"main"};
  for (int n = 1; n <= 38; ++n) v.push_back(std::string("f").append(std::to_string(n)));
  return v;
}

std::vector<Copy> recordFrame(Game& g) {
  std::vector<Copy> copies;
  recording = &copies;
  g.frame();
  recording = nullptr;
  return copies;
}

std::size_t quads(const std::vector<Copy>& copies) {
  return static_cast<std::size_t>(std::count_if(copies.begin(), copies.end(), [](const Copy& c) {
    return c.kind == Copy::Plain || c.kind == Copy::Turned;
  }));
}

// ---- the full frame of a view against its raw copies

Game& shared() {
  static Game g;
  static bool inGame = (g.toGame(), true);
  (void)inGame;
  return g;
}

void BM_Frame(benchmark::State& state, std::string view) {
  Game& g = shared();
  g.show(view);
  for (auto _ : state) {
    g.stage->markDirty();
    g.frame();
  }
  state.counters["quads"] = static_cast<double>(quads(recordFrame(g)));
}

void BM_RawCopies(benchmark::State& state, std::string view) {
  Game& g = shared();
  g.show(view);
  std::vector<Copy> copies = recordFrame(g);  // textures stay alive in the renderer's cache
  for (auto _ : state) {
    SDL_SetRenderDrawColor(g.sdl, 0, 0, 0, 255);
    SDL_RenderSetClipRect(g.sdl, nullptr);
    SDL_RenderClear(g.sdl);
    for (const Copy& c : copies) {
      switch (c.kind) {
        case Copy::Plain:
          SDL_SetTextureAlphaMod(c.tex, c.alpha);
          SDL_RenderCopyF(g.sdl, c.tex, nullptr, &c.dst);
          break;
        case Copy::Turned: {
          SDL_FPoint centre{0, 0};
          SDL_SetTextureAlphaMod(c.tex, c.alpha);
          SDL_RenderCopyExF(g.sdl, c.tex, nullptr, &c.dst, c.angle, &centre, c.flip);
          break;
        }
        case Copy::ClipOn:
          SDL_RenderSetClipRect(g.sdl, &c.clip);
          break;
        case Copy::ClipOff:
          SDL_RenderSetClipRect(g.sdl, nullptr);
          break;
      }
    }
    SDL_RenderPresent(g.sdl);
  }
  state.counters["quads"] = static_cast<double>(quads(copies));
}

// The views with the most quads in a frame.
std::vector<std::string> busiestViews(std::size_t n) {
  Game& g = shared();
  std::vector<std::pair<std::size_t, std::string>> counts;
  for (const auto& v : allViews()) {
    g.show(v);
    counts.emplace_back(quads(recordFrame(g)), v);
  }
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n && i < counts.size(); ++i) out.push_back(counts[i].second);
  return out;
}

// ---- renders asked for while idle

// Five seconds of display frames, each handled as the window's loop does: a frame whose stage
// asks for a render is rendered, and counts when something was drawn (and would be presented).
double rendersIn5s(Game& g) {
  int frames = static_cast<int>(5000 / g.stage->frameMs() + 0.5);
  int renders = 0;
  for (int i = 0; i < frames; ++i) {
    g.frames(1);
    if (g.stage->needsRender()) {
      if (g.renderer->render(*g.stage)) {
        ++renders;
        SDL_RenderPresent(g.sdl);
      }
      g.stage->markDrawn();
    } else {
      g.renderer->absorbPrepared();
    }
  }
  return renders;
}

void BM_IdleRenders(benchmark::State& state, std::string where) {
  Game g;
  if (where != "start") {
    g.toGame();
    g.show(where);
    g.frames(30);  // the view settles (its arrows, its tweens)
    g.frame();
  }
  double renders = 0;
  for (auto _ : state) renders = rendersIn5s(g);
  state.counters["renders_in_5s"] = renders;
}

// ---- the first tap in each view

// The objects in the scene that take taps (button mode or a tap, click or press handler),
// visible, by their paths.
void tappables(Clip& c, std::vector<std::string>& out) {
  if (!c.visible()) return;
  if (c.buttonMode() || c.hasAny(EventType::Tap) || c.hasAny(EventType::Click) ||
      c.hasAny(EventType::PointerDown))
    out.push_back(c.path());
  for (const auto& ch : c.children()) tappables(*ch, out);
}

// Each object that takes taps in each view gets the first tap of a freshly shown view, at the
// centre of the part of its bounds on the stage (nothing is hit-tested ahead, so the tap pays
// for all it needs). The
// time is that of the pointer events, as the driver's tap command sends them.
void BM_FirstTap(benchmark::State& state) {
  double worst = 0;
  std::string worstAt;
  int taps = 0;
  for (auto _ : state) {
    Game g;
    g.toGame();
    for (const auto& v : allViews()) {
      g.show(v);
      std::vector<std::string> paths;
      if (Clip* scene = g.stage->root().find("gameAll.games")) tappables(*scene, paths);
      for (const auto& path : paths) {
        g.show(v);
        Clip* c = g.stage->root().find(path);
        if (!c || !c->onStage()) continue;
        // The part of it on the stage: a point off the stage is no point a player can tap (the
        // panels parked off it).
        Rect b = c->bounds(nullptr);
        const double l = std::max(b.x, 0.0), t = std::max(b.y, 0.0);
        const double r = std::min(b.x + b.w, g.stage->width()),
                     bottom = std::min(b.y + b.h, g.stage->height());
        if (b.empty() || r <= l || bottom <= t) continue;
        double x = (l + r) / 2, y = (t + bottom) / 2;
        auto t0 = std::chrono::steady_clock::now();
        g.stage->pointerMove(x, y);
        g.stage->pointerDown(x, y);
        g.stage->pointerUp(x, y);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        ++taps;
        if (ms > worst) {
          worst = ms;
          worstAt = v + " " + path;
        }
        g.frames(1);
        g.frame();
      }
    }
  }
  state.counters["worst_ms"] = worst;
  state.counters["taps"] = taps;
  state.SetLabel(worstAt);
}
BENCHMARK(BM_FirstTap)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the start screen, and the first frame of a new view

void BM_StartScreenRender(benchmark::State& state) {
  Game g;
  for (auto _ : state) {
    g.renderer->draw(*g.stage);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StartScreenRender)->Unit(benchmark::kMillisecond);

// The frame that first shows a view (here "f1", coming from "main"), drawn with an empty
// cache: with the pictures prepared in the background while "main" was on screen (1), or
// without (0).
void BM_FirstFrameOfANewView(benchmark::State& state) {
  Game g;
  Clip* shell = g.stage->root().child("gameAll");
  shell->gotoAndStop("game");
  g.frames(90);
  Clip* scene = shell->child("games");
  for (auto _ : state) {
    state.PauseTiming();
    scene->gotoAndStop("main");
    if (!state.range(0)) g.stage->takePrefetches();  // nothing prepared ahead
    g.renderer = std::make_unique<Renderer>(g.sdl);
    g.renderer->draw(*g.stage);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    g.renderer->absorbPrepared();  // what a window does in the frames between
    state.ResumeTiming();
    scene->gotoAndStop("f1");
    g.renderer->draw(*g.stage);
  }
}
BENCHMARK(BM_FirstFrameOfANewView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace he

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const auto& v : he::busiestViews(3)) {
    benchmark::RegisterBenchmark(("BM_Frame/" + v).c_str(), he::BM_Frame, v)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_RawCopies/" + v).c_str(), he::BM_RawCopies, v)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_IdleRenders/start", he::BM_IdleRenders, std::string("start"))
      ->Iterations(1);
  benchmark::RegisterBenchmark("BM_IdleRenders/main", he::BM_IdleRenders, std::string("main"))
      ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
