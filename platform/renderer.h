// Draws the stage's display list with an SDL renderer. Drawings and texts are rasterised at the
// size they are shown and cached as textures; the cache is trimmed by least recent use.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <memory>

#include "raster_pool.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace he {

class Stage;
class Clip;
struct Transform;
struct Raster;
struct SymbolDef;

class Renderer {
 public:
  explicit Renderer(SDL_Renderer* r);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws everything on the stage into the renderer's target (no present).
  void draw(Stage& stage);
  std::uint64_t renders() const { return renders_; }
  // Between frames: turns pictures finished in the background into textures, so that the frame
  // that shows them has nothing left to do.
  void absorbPrepared();
  // Writes the current target as PNG; false on failure.
  bool savePng(const std::string& path, int w, int h);

 private:
  struct Entry {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::size_t bytes = 0;
    std::uint64_t used = 0;
  };
  void drawClip(Clip& c, const Transform& parent, double alpha, bool glowPass, const void* glow);
  Entry* upload(const std::string& key, const Raster& r);
  Entry* cached(const std::string& key);
  void trim();
  void prefetch(const SymbolDef& s, int frame, const Transform& t, int depth);
  void pushClip(double x, double y, double w, double h);
  void popClip();

  SDL_Renderer* sdl_;
  std::unordered_map<std::string, Entry> cache_;
  std::size_t bytes_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t renders_ = 0;
  struct ClipRect { int x, y, w, h; bool on; };
  std::vector<ClipRect> clips_;
  Stage* stage_ = nullptr;
  std::unique_ptr<RasterPool> pool_;
};

}  // namespace he
