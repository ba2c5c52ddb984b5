// The yardstick for the game's start-up and memory: a bare SDL2 program linking the same
// libraries. It opens what the game opens — a resizable window with the same renderer choice and
// flags (accelerated with vsync where there is a GPU, SDL's software renderer into the window
// where there is none, as the SDL host), or (--headless) the offscreen software target of the
// headless host — clears and presents.
//
//   bare_sdl [--headless] [--tour | --click] [--size WxH]
//
// --click (a window) waits for events and presents a new picture at each press of a mouse button,
// writing when each present ended and how long clearing and presenting took to HE_PRESENT_LOG
// (CLOCK_MONOTONIC microseconds, a line each): the yardstick of a tap's latency, of a still
// window's wake-ups and of a full-window copy and present. --size WxH sets the window's size.
// With HE_EXIT_AT_FIRST_FRAME set it leaves right after its first present, as the game does, so
// both are timed to the same moment. --tour presents a frame at each size of the game's memory
// tour (800×480, 1280×800, 2400×1080, 800×480) before leaving.
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool exitAtFirstFrame() {
  const char* v = SDL_getenv("HE_EXIT_AT_FIRST_FRAME");
  return v && *v && std::strcmp(v, "0") != 0;
}

// As the SDL host decides: a DRI render node means a GPU; SDL_RENDER_DRIVER, when set, decides.
bool gpu() {
  if (SDL_getenv("SDL_RENDER_DRIVER")) return true;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

void frame(SDL_Renderer* r) {
  SDL_SetRenderDrawColor(r, 40, 30, 20, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
}

constexpr int kTour[][2] = {{800, 480}, {1280, 800}, {2400, 1080}, {800, 480}};

int headless(bool tour) {
  if (SDL_Init(0) != 0) return 1;
  for (const auto& size : kTour) {
    SDL_Surface* surf =
        SDL_CreateRGBSurfaceWithFormat(0, size[0], size[1], 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = surf ? SDL_CreateSoftwareRenderer(surf) : nullptr;
    if (!r) return 1;
    frame(r);
    if (exitAtFirstFrame()) _exit(0);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surf);
    if (!tour) break;
  }
  SDL_Quit();
  return 0;
}

std::uint64_t micros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

void clicks(SDL_Renderer* r) {
  const char* path = SDL_getenv("HE_PRESENT_LOG");
  std::FILE* log = path ? std::fopen(path, "w") : nullptr;
  SDL_Event e;
  int n = 0;
  while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {
    if (e.type != SDL_MOUSEBUTTONDOWN) continue;
    ++n;
    std::uint64_t t0 = micros();
    SDL_SetRenderDrawColor(r, static_cast<Uint8>(n * 40), 30, 20, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    if (log) {
      std::uint64_t t = micros();
      std::fprintf(log, "%llu %llu 0 0\n", static_cast<unsigned long long>(t),
                   static_cast<unsigned long long>(t - t0));
      std::fflush(log);
    }
  }
  if (log) std::fclose(log);
}

int windowed(bool tour, bool click, int w, int h) {
  const bool accelerated = gpu();
  if (!accelerated) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 3;
  SDL_Window* win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win) return 3;
  SDL_Renderer* r = accelerated ? SDL_CreateRenderer(
                                      win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
                                : nullptr;
  if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) return 3;
  frame(r);
  if (exitAtFirstFrame()) _exit(0);
  if (click) clicks(r);
  if (tour) {
    for (const auto& size : kTour) {
      SDL_SetWindowSize(win, size[0], size[1]);
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
      frame(r);
    }
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool head = false, tour = false, click = false;
  int w = 800, h = 480;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0)
      head = true;
    else if (std::strcmp(argv[i], "--tour") == 0)
      tour = true;
    else if (std::strcmp(argv[i], "--click") == 0)
      click = true;
    else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
             std::sscanf(argv[++i], "%dx%d", &w, &h) == 2)
      continue;
    else
      return 64;
  }
  return head ? headless(tour) : windowed(tour, click, w, h);
}
