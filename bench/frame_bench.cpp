// Per-frame cost of the start screen: one display frame of update (the tick), one full render,
// and how many renders an idle start screen asks for (it should ask for none).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "app/game.h"
#include "build_settings.h"
#include "platform/renderer.h"
#include "platform/stage.h"

namespace he {
namespace {

struct StartScreen {
  StartScreen() {
    library = loadContent(build::kContentDir, build::kSoundDir);
    GameConfig c = GameConfig::fromBuild();
    c.probeHost = "127.0.0.1:9";
    registerBehaviours(registry, c);
    for (const auto& s : library->sounds()) sound.load(s.id, s.path);
    http = makeCurlHttp({1000, 2000});
    stage = std::make_unique<Stage>(*library, registry, Services{&sound, http.get(), &urls, &video, nullptr, &life});
    stage->start();
    for (int i = 0; i < 30; ++i) {
      http->poll();
      stage->advance(stage->frameMs());
    }
    surf = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl = SDL_CreateSoftwareRenderer(surf);
    renderer = std::make_unique<Renderer>(sdl);
    renderer->draw(*stage);
    stage->markDrawn();
  }
  ~StartScreen() {
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surf);
    stage->shutdown();
  }
  std::unique_ptr<Library> library;
  BehaviourRegistry registry;
  RecordingSound sound;
  RecordingUrlOpener urls;
  RecordingVideoPlayer video;
  RecordingLifecycle life;
  std::unique_ptr<HttpService> http;
  std::unique_ptr<Stage> stage;
  SDL_Surface* surf = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
};

void BM_StartScreenUpdate(benchmark::State& state) {
  StartScreen s;
  std::int64_t renders = 0;
  for (auto _ : state) {
    s.stage->advance(s.stage->frameMs());
    if (s.stage->needsRender()) {
      ++renders;
      s.stage->markDrawn();
    }
  }
  state.counters["renders_asked"] = static_cast<double>(renders);
}
BENCHMARK(BM_StartScreenUpdate);

void BM_StartScreenRender(benchmark::State& state) {
  StartScreen s;
  for (auto _ : state) {
    s.renderer->draw(*s.stage);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StartScreenRender)->Unit(benchmark::kMillisecond);

// The frame that first shows a view (here "f1", coming from "main"), drawn with an empty
// cache: with the pictures prepared in the background while "main" was on screen (1), or
// without (0).
void BM_FirstFrameOfANewView(benchmark::State& state) {
  StartScreen s;
  Clip* shell = s.stage->root().child("gameAll");
  shell->gotoAndStop("game");
  for (int i = 0; i < 90; ++i) {
    s.http->poll();
    s.stage->advance(s.stage->frameMs());
  }
  Clip* scene = shell->child("games");
  for (auto _ : state) {
    state.PauseTiming();
    scene->gotoAndStop("main");
    if (!state.range(0)) s.stage->takePrefetches();  // nothing prepared ahead
    s.renderer = std::make_unique<Renderer>(s.sdl);
    s.renderer->draw(*s.stage);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    s.renderer->absorbPrepared();  // what a window does in the frames between
    state.ResumeTiming();
    scene->gotoAndStop("f1");
    s.renderer->draw(*s.stage);
  }
}
BENCHMARK(BM_FirstFrameOfANewView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace he

BENCHMARK_MAIN();
