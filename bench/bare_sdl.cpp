// The yardstick for the game's start-up: a bare SDL2 program linking the same libraries, which
// opens the same kind of offscreen target the headless host uses and presents one frame.
#include <SDL.h>

int main() {
  if (SDL_Init(0) != 0) return 1;
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = surf ? SDL_CreateSoftwareRenderer(surf) : nullptr;
  if (!r) return 1;
  SDL_SetRenderDrawColor(r, 40, 30, 20, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surf);
  SDL_Quit();
  return 0;
}
