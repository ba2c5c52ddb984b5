// Draws the stage's display list with an SDL renderer. Drawings and texts are rasterised at the
// size they are shown and cached as textures; the cache is held to a byte budget by least recent
// use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "blit.h"
#include "clip.h"
#include "picture_cache.h"
#include "raster_pool.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_FRect;
struct SDL_Rect;

namespace he {

class Stage;
class Clip;
struct Transform;
struct Raster;
struct SymbolDef;

// A frame is first listed — every picture with where, how and through which clip rectangle it
// shows — and then painted. What cannot be seen is left off the list: hidden clips, alpha 0,
// pictures outside the stage or masked away. render() paints only when the list differs from
// the last frame's, so a change that shows nothing (a spinner parked off the stage) costs a walk
// of the display list and no drawing.
class Renderer {
 public:
  // May start without a target (nullptr): prepare() runs before the SDL renderer exists, and
  // attach() gives it before the first draw.
  explicit Renderer(SDL_Renderer* r);
  void attach(SDL_Renderer* r) {
    sdl_ = r;
    software_ = -1;
  }
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws everything on the stage into the renderer's target (no present).
  void draw(Stage& stage);
  // Draws the stage unless it would show exactly what the last frame showed (and the target
  // still holds it); returns whether it drew. Between unchanged frames it still turns finished
  // background pictures into textures and takes the stage's prefetches.
  bool render(Stage& stage);
  // The target lost its picture (a window exposed or resized): the next render() draws.
  void invalidate() {
    last_.clear();
    haveLast_ = false;
    canvasHolds_ = false;
  }
  // Whether the target keeps its pixels from one render() to the next (a software surface, a
  // window's own surface): then render() repaints only the parts of the picture that changed.
  // Off by default (a GPU's back buffer holds nothing after a present).
  void setTargetKeeps(bool keeps) { keeps_ = keeps; }
  // The surface a software renderer made for a surface (not a window) draws into: the renderer
  // then lays its pictures there itself (blit.h), as it does into a window's own surface.
  void setSurface(SDL_Surface* s) { surface_ = s; }
  bool targetKeeps() const { return keeps_; }
  // For a target that keeps nothing after a present (a GPU's back buffer): the frame is painted
  // into a texture of the renderer's own, the canvas, which keeps it, and the canvas is copied
  // whole to the target at each render. A change then repaints only its parts, in the canvas,
  // as on a target that keeps its pixels. Needs render targets; false when the renderer has
  // none (then every frame is painted whole).
  bool setKeepCanvas(bool on);
  bool keepsCanvas() const { return canvasOn_; }
  // Copies the canvas to the target again, painting nothing (a new picture of the walkthrough's
  // player over a stage that did not change); false when the canvas holds no frame to copy.
  bool showKept();
  // What the last render() painted, in target pixels: the whole target, or the changed parts
  // (on a canvas: the parts repainted in it; the target got all of it).
  const std::vector<PixelRect>& damage() const { return damage_; }
  bool partial() const { return partial_; }
  // Pixels repainted by render() so far (the sum of its damage areas; for tests and benchmarks).
  std::uint64_t paintedPixels() const { return painted_; }
  std::uint64_t renders() const { return renders_; }
  // Pictures painted so far by the renderer itself into a software target's pixels, and by SDL.
  std::uint64_t picturesLaid() const { return laid_; }
  std::uint64_t picturesBySdl() const { return bySdl_; }
  // Textures made for pictures so far (a spare taken again is not made; for tests).
  std::uint64_t texturesMade() const { return made_; }
  // The most pixels a picture made into a texture so far had (for tests).
  std::uint64_t largestPicture() const { return largest_; }
  // Between frames: turns pictures finished in the background into textures, so that the frame
  // that shows them has nothing left to do.
  // At most `most` bytes of them (about: the last picture may pass it); true when more wait.
  bool absorbPrepared(std::size_t most = SIZE_MAX);
  // The host absorbs the prepared pictures itself, after presenting: a frame then uploads only
  // the pictures it shows, and a tap's frame is on screen before the neighbours' pictures are.
  void setHostAbsorbs(bool on) { hostAbsorbs_ = on; }
  // The host presents each frame render() paints and then calls afterPresent(), which asks the
  // workers for what the next views need: they then start while the frame is on screen, not
  // while it is being presented (a window's present waits for the display server, which the
  // workers' memory traffic slows).
  void setPrefetchAfterPresent(bool on) { prefetchAfterPresent_ = on; }
  void afterPresent(Stage& stage);
  // A frame whose drawings are not all drawn yet is not painted (the target keeps showing the
  // last one): they are drawn first in line on the worker threads, and render() paints the frame
  // once they are there (each finished picture wakes the host). Off: the frame draws what is
  // missing itself, as scripts and shots need.
  void setWaitForPictures(bool wait) { waitForPictures_ = wait; }
  // A frame is held back for its pictures.
  bool holding() const { return holding_; }
  // While frames are not drawn what is missing on the spot (setWaitForPictures(true) draws it),
  // the pictures of the views one step away are prepared first as previews, at a fraction of
  // their pixels, and a frame whose sharp picture is missing shows its preview stretched to the
  // sharp size at once. stretched(): the last frame painted shows at least one preview; render()
  // repaints each part as its sharp picture comes (each finished picture wakes the host).
  bool stretched() const { return stretched_; }
  // Frames painted with a preview in them, and with none (for tests and benchmarks).
  std::uint64_t stretchedFrames() const { return stretchedFrames_; }
  // The textures' bytes now, and what the cache holds itself to (for tests).
  std::size_t cachedBytes() const { return bytes_; }
  std::size_t budget() const { return budget_; }
  // For tests: the worker threads start only so many more jobs (SIZE_MAX: any), and a wait until
  // those are done.
  void allowPictures(std::size_t jobs) { pool_->allow(jobs); }
  void waitAllowed() { pool_->waitIdle(); }
  // Starts drawing the pictures the stage shows now on the worker threads, so that the first
  // frame finds them ready (a window's first frame: while its renderer is being made).
  void prepare(Stage& stage);
  // Keeps the first frame's pictures between runs (picture_cache.h): prepare() takes what
  // `pictures` holds for the frame it lists. When that lacked any of them, the pictures the
  // frame uploads are kept, and keepStartPictures() (once the frame is shown) writes them.
  void useStartPictures(std::unique_ptr<StartPictures> pictures) { start_ = std::move(pictures); }
  void keepStartPictures();
  // Writes the current target as PNG; false on failure.
  bool savePng(const std::string& path, int w, int h);

  // Waits until the worker threads have nothing queued (for tests and benchmarks).
  void finishPrepared();

 private:
  struct Entry {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    std::size_t bytes = 0;
    std::uint64_t used = 0;
    bool uniform = false;      // one colour throughout: kept as one pixel, drawn as a fill
    bool opaque = false;       // no see-through pixel: copied unless faded
    bool blended = true;       // the texture's blend mode now
    std::uint8_t preview = 0;  // a preview at 1/preview of each side (0: a sharp picture)
    std::uint8_t rgba[4] = {0, 0, 0, 0};
  };
  struct ClipRect {
    int x, y, w, h;
    bool on;
    bool operator==(const ClipRect&) const = default;
  };
  // One picture of the frame. Everything but `clip` takes part in comparing two frames.
  struct Cmd {
    enum class Kind : std::uint8_t { Shape, Glow, Text } kind = Kind::Shape;
    std::string key;                   // the texture's cache key (size, and for text its words)
    int pw = 0, ph = 0;                // the picture's pixel size (a glow: before its padding)
    float x = 0, y = 0, w = 0, h = 0;  // where it lands on the target
    float angle = 0;
    bool flip = false;
    std::uint8_t alpha = 255;
    ClipRect rect{0, 0, 0, 0, false};  // the clip rectangle in force (off: none)
    int rx = 0, ry = 0;                // a glow's blur, in px
    const Clip* clip = nullptr;        // what to rasterise it from, valid during this frame only
    bool caret = false;
    Glow glow{};
    PixelRect crop{};  // only this part of the pw × ph picture (w = 0: all)
    // Shown from its preview at 1/from of each side, stretched to w × h (0: its own picture). A
    // frame that shows a preview differs from the same frame shown sharp.
    std::uint8_t from = 0;
    bool operator==(const Cmd& o) const {
      return kind == o.kind && key == o.key && x == o.x && y == o.y && w == o.w && h == o.h &&
             angle == o.angle && flip == o.flip && alpha == o.alpha && rect == o.rect &&
             from == o.from;
    }
  };
  void list(Stage& stage);
  void listClip(Clip& c, const Transform& parent, double alpha, const Glow* glow);
  struct Placing;  // how one clip stands on the stage (renderer.cpp)
  int pushMasks(const Clip& c, const Transform& parent, const Transform& t);
  ClipRect drawArea() const;
  void listShape(const Placing& at, const Glow* glow);
  void listText(const Placing& at, const Glow* glow);
  void paint();
  void paintCmds(const std::vector<PixelRect>* only);
  // The parts of the target where the listed frame differs from the last one.
  std::vector<PixelRect> changed(int w, int h) const;
  static void cropTo(Cmd& cmd, const PixelRect& crop);
  static PixelRect boundsOf(const Cmd& c);
  void afterFrame(Stage& stage);
  // Makes `r` a texture; its memory is let go of on a worker thread.
  Entry* upload(const std::string& key, Raster&& r);
  bool softwareTarget();  // SDL's software renderer (asked once)
  Entry* cached(const std::string& key);
  Entry* texture(const Cmd& c);
  void trim();
  void evictDownTo(std::size_t bytes);  // least recently used first, never what this frame shows
  // A large texture let go is kept as a spare for the next picture of its size (a view's
  // backdrop follows another's): no new memory to fault in and clear, on the frame's way. At
  // most two, within what the budget leaves beside the cache.
  struct Spare {
    SDL_Texture* tex;
    int w, h;
    std::size_t bytes;
  };
  static constexpr std::size_t kSpares = 2;
  static constexpr std::size_t kSpareMin = 1u << 20;
  std::vector<Spare> spares_;
  std::size_t spareBytes_ = 0;
  std::uint64_t made_ = 0;
  std::uint64_t largest_ = 0;
  SDL_Texture* newTexture(int w, int h);  // a spare of that size, or a new texture
  void keepSpares(std::size_t room);      // lets go of the spares past `room` bytes
  // `view`: the part of the stage the frame's pictures can show in (masks narrow it).
  // A picture a view one step away shows, as the prefetch finds it.
  struct Want {
    std::shared_ptr<const Drawing> drawing;
    int pw, ph;
    PixelRect crop;
    std::string key;
    std::size_t bytes;
  };
  // Lists the pictures of `frame` of `s` into `out`. `nowFrame`: the frame the clip shows now
  // (its layers that keep their key are not walked).
  void prefetch(const SymbolDef& s, int frame, int nowFrame, const Transform& t, int depth,
                Rect view, std::vector<Want>& out);
  void prefetchRound(const std::vector<Want>& wants, std::size_t onScreen);
  // What the views one step away show, by texture key: their previews (and small sharp
  // pictures) are kept before their sharp pictures, and these before anything else not on
  // screen; nearest first within each (the order the game named the views in).
  struct Wanted {
    std::uint8_t tier;  // 2: a preview or small picture, 1: a sharp picture
    std::size_t order;
  };
  std::unordered_map<std::string, Wanted> wanted_;
  std::size_t previewBytes_ = 0;  // bytes of the previews cached
  bool stretched_ = false;
  std::uint64_t stretchedFrames_ = 0;
  // SDL's software renderer blends a stretched picture a pixel at a time through its generic
  // scaled blitter (three times the time of an unstretched blend), and one that crosses the
  // target's edge through a new surface of its whole size. A see-through preview is therefore
  // stretched here, for the part that shows, into a texture of the target's size (made at the
  // first preview shown, then kept: new memory faulted in at every preview cost more than the
  // stretch), and that is blended unstretched. False: not done (the caller copies it through SDL).
  bool blendStretched(const Entry& e, const SDL_FRect& dst, const SDL_Rect* clip,
                      std::uint8_t alpha, int targetW, int targetH);
  // The target's pixels when SDL's software renderer draws into a surface of a format the
  // renderer lays pictures into itself (the window's own or setSurface's), else none: then SDL
  // copies and blends them.
  bool targetPixels(int w, int h, blit::Pixels& out);
  SDL_Surface* surface_ = nullptr;
  SDL_Texture* scratch_ = nullptr;
  int scratchW_ = 0, scratchH_ = 0;
  void dropScratch();
  void pushClip(double x, double y, double w, double h);
  void popClip();
  void takeStartPictures();
  void keepForStart(const std::string& key, const Raster& r);

  SDL_Renderer* sdl_;
  std::unordered_map<std::string, Entry> cache_;
  std::size_t bytes_ = 0;
  std::size_t budget_ = 0;
  std::size_t released_ = 0;  // texture bytes let go since the last malloc_trim
  std::uint64_t frame_ = 0;
  std::uint64_t renders_ = 0;
  std::uint64_t laid_ = 0, bySdl_ = 0;
  std::vector<ClipRect> clips_;
  std::vector<Cmd> cmds_, last_;
  bool haveLast_ = false;
  bool keeps_ = false;
  bool hostAbsorbs_ = false;
  bool prefetchAfterPresent_ = false;
  bool prefetchDue_ = false;  // a frame painted whose prefetch waits for its present
  bool waitForPictures_ = true;
  bool holding_ = false;
  bool picturesReady();  // takes or hurries the frame's missing pictures
  int software_ = -1;    // unknown yet
  // The canvas (setKeepCanvas): its size, and whether it holds the last frame painted.
  SDL_Texture* canvas_ = nullptr;
  int canvasW_ = 0, canvasH_ = 0;
  bool canvasOn_ = false;
  bool canvasHolds_ = false;
  bool bindCanvas(int w, int h);  // makes the canvas the target, at this size
  void dropCanvas();
  bool partial_ = false;
  std::vector<PixelRect> damage_;
  std::uint64_t painted_ = 0;
  bool askMasks_ = true;  // listing queues hit masks for the shapes it finds
  int lastW_ = 0, lastH_ = 0;
  // The design area when it keeps its shape: the rest of the target shows its edges, extended.
  std::optional<Rect> letterbox_, lastLetterbox_;
  void fillBars(const Rect& area);
  double stageW_ = 0, stageH_ = 0;
  Stage* stage_ = nullptr;
  std::unique_ptr<RasterPool> pool_;
  // The first frame's pictures kept between runs: what the prepared frame shows, by texture key.
  std::unique_ptr<StartPictures> start_;
  std::vector<std::pair<std::string, StartPicture>>
      startWanted_;  // in the frame's order; rasters once uploaded
  int startW_ = 0, startH_ = 0;
};

}  // namespace he
