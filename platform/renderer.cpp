#include "renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "clip.h"
#include "files.h"
#include "stage.h"
#include "svg.h"
#include "text_field.h"
#include "text_raster.h"
#include "wake.h"

namespace he {
namespace {

// A pixel position or size from a double, within what any picture or screen can have (scales
// nested in scales multiply), NaN as 0: never an out-of-range float-to-int conversion.
// Whether every pixel of a picture of some size is the same (only those are worth the check).
bool uniformColour(const Raster& r) {
  std::size_t n = static_cast<std::size_t>(r.width) * r.height;
  if (n < 64 * 64 || r.rgba.size() < n * 4) return false;
  std::uint32_t first;
  std::memcpy(&first, r.rgba.data(), 4);
  for (std::size_t i = 1; i < n; ++i) {
    std::uint32_t p;
    std::memcpy(&p, r.rgba.data() + i * 4, 4);
    if (p != first) return false;
  }
  return true;
}

int px(double v) {
  constexpr double kLimit = 1 << 24;
  return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// The bytes of a picture of pw × ph pixels, or of its part `crop` (w = 0: all of it).
std::size_t rasterBytes(int pw, int ph, const PixelRect& crop) {
  return crop.w > 0 ? static_cast<std::size_t>(crop.w) * static_cast<std::size_t>(crop.h) * 4
                    : static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph) * 4;
}

// The texture cache holds about three stages' worth of pixels: the view on screen (a backdrop and
// what stands on it cover the stage one to two times over) and what fits of the views one tap or
// swipe away, prepared in the background. At least 24 MiB (a phone's small stage still gets its
// neighbours cached), at most 48 MiB (a 2400×1080 stage: 30 MiB), so that the whole game stays
// within about 96 MiB of a bare SDL program. Past the budget the least recently used pictures go
// first: those of views no longer shown and of sizes no longer used.
constexpr double kCacheScreens = 3;
constexpr std::size_t kCacheMin = 24u << 20, kCacheMax = 48u << 20;

// Previews: the pictures of the views one step away drawn at a half or a quarter of each side,
// shown stretched while their sharp pictures are drawn. They may take a quarter of the budget
// (kept even when the frame on screen takes the rest); a picture of at most kSmallPicture bytes
// is prepared sharp at once instead.
constexpr std::size_t kPreviewShare = 4;
constexpr std::size_t kSmallPicture = 64u << 10;

std::string previewKey(const std::string& key, int div) {
  return "p" + std::to_string(div) + ":" + key;
}
// The side's fraction of a preview's key (0: not a preview), and the key of its sharp picture.
int previewDivOf(const std::string& key) {
  return key.size() > 3 && key[0] == 'p' && key[2] == ':' ? key[1] - '0' : 0;
}
std::string sharpKeyOf(const std::string& previewKey) { return previewKey.substr(3); }

// A picture's size and part at 1/div of each side: its preview, rounded out.
struct Scaled {
  int pw, ph;
  PixelRect crop;
  std::size_t bytes() const { return rasterBytes(pw, ph, crop); }
};
Scaled previewSize(int pw, int ph, PixelRect crop, int div) {
  auto up = [div](int v) { return std::max(1, (v + div - 1) / div); };
  Scaled p{up(pw), up(ph), {}};
  if (crop.w > 0) {
    int x0 = std::min(crop.x / div, p.pw - 1), y0 = std::min(crop.y / div, p.ph - 1);
    int x1 = std::min(p.pw, up(crop.x + crop.w)), y1 = std::min(p.ph, up(crop.y + crop.h));
    p.crop = {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
  }
  return p;
}

// Blurs the alpha of `src` into a glow of one colour, padded by the blur radius.
Raster glowOf(const Raster& src, const Glow& g, int rx, int ry) {
  Raster out;
  out.width = src.width + 2 * rx;
  out.height = src.height + 2 * ry;
  std::vector<float> a(static_cast<size_t>(out.width) * out.height, 0.f), tmp(a.size());
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x)
      a[(y + ry) * out.width + x + rx] =
          src.rgba[(static_cast<size_t>(y) * src.width + x) * 4 + 3] / 255.f;
  int passes = std::clamp(g.quality, 1, 3);
  for (int p = 0; p < passes; ++p) {
    int hx = std::max(1, rx / passes), hy = std::max(1, ry / passes);
    for (int y = 0; y < out.height; ++y) {
      float sum = 0;
      for (int x = -hx; x <= hx; ++x) sum += (x >= 0 && x < out.width) ? a[y * out.width + x] : 0;
      for (int x = 0; x < out.width; ++x) {
        tmp[y * out.width + x] = sum / (2 * hx + 1);
        int add = x + hx + 1, sub = x - hx;
        if (add < out.width) sum += a[y * out.width + add];
        if (sub >= 0) sum -= a[y * out.width + sub];
      }
    }
    for (int x = 0; x < out.width; ++x) {
      float sum = 0;
      for (int y = -hy; y <= hy; ++y)
        sum += (y >= 0 && y < out.height) ? tmp[y * out.width + x] : 0;
      for (int y = 0; y < out.height; ++y) {
        a[y * out.width + x] = sum / (2 * hy + 1);
        int add = y + hy + 1, sub = y - hy;
        if (add < out.height) sum += tmp[add * out.width + x];
        if (sub >= 0) sum -= tmp[sub * out.width + x];
      }
    }
  }
  out.rgba.resize(a.size() * 4);
  auto r = static_cast<std::uint8_t>((g.color >> 16) & 255),
       gg = static_cast<std::uint8_t>((g.color >> 8) & 255),
       b = static_cast<std::uint8_t>(g.color & 255);
  for (size_t i = 0; i < a.size(); ++i) {
    float v = std::min(1.f, a[i] * static_cast<float>(g.strength)) * static_cast<float>(g.alpha);
    out.rgba[i * 4 + 0] = r;
    out.rgba[i * 4 + 1] = gg;
    out.rgba[i * 4 + 2] = b;
    out.rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(v * 255));
  }
  return out;
}

}  // namespace

// The part to draw of a picture of `bounds` (its own units) shown at pw × ph pixels under `t`
// (w = 0: all of it). `view` is the part of the stage it can show in (the stage within the masks
// in force): a large picture of which less than half can be seen — larger than the stage, or a
// backdrop masked to a strip of it — is drawn only for that part, rounded out to 64 px so that a
// small move does not make a new picture. Drawings and text fields alike.
static PixelRect partShown(const Rect& bounds, const Transform& t, int pw, int ph, double viewX,
                           double viewY, double viewW, double viewH) {
  PixelRect crop;
  bool upright = t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0;
  if (upright) {
    Point o = t.apply({bounds.x, bounds.y});
    constexpr int kStep = 64;
    auto lo = [](double v) { return std::max(0, px(std::floor(v / kStep)) * kStep); };
    auto hi = [](double v, int most) { return std::min(most, px(std::ceil(v / kStep)) * kStep); };
    int x0 = lo(viewX - o.x), y0 = lo(viewY - o.y), x1 = hi(viewX + viewW - o.x, pw),
        y1 = hi(viewY + viewH - o.y, ph);
    double whole = static_cast<double>(pw) * ph;
    bool large = whole > viewW * viewH || whole >= (256.0 * 256.0);
    if (large && x1 > x0 && y1 > y0 && static_cast<double>(x1 - x0) * (y1 - y0) * 2 <= whole)
      crop = {x0, y0, x1 - x0, y1 - y0};
    else if (whole > viewW * viewH && x1 > x0 && y1 > y0 &&
             (x0 > 0 || y0 > 0 || x1 < pw || y1 < ph))
      crop = {x0, y0, x1 - x0, y1 - y0};
  }
  return crop;
}

// A command placed for its whole picture, made to draw only `crop` of it (w = 0: all of it).
void Renderer::cropTo(Cmd& cmd, const PixelRect& crop) {
  if (crop.w <= 0) return;
  cmd.crop = crop;
  cmd.x += static_cast<float>(crop.x);
  cmd.y += static_cast<float>(crop.y);
  cmd.w = static_cast<float>(crop.w);
  cmd.h = static_cast<float>(crop.h);
}

// The size in pixels a drawing is shown at under `t`, the part of it to draw, and its cache key.
struct Shown {
  int pw, ph;
  PixelRect crop;  // w = 0: all of it
  std::string key;
};
static Shown shown(const Drawing& d, const Transform& t, double viewX, double viewY, double viewW,
                   double viewH) {
  int pw = std::max(1, px(std::ceil(d.bounds().w * t.scaleXLength() - 0.01)));
  int ph = std::max(1, px(std::ceil(d.bounds().h * t.scaleYLength() - 0.01)));
  PixelRect crop = partShown(d.bounds(), t, pw, ph, viewX, viewY, viewW, viewH);
  char buf[96];
  if (crop.w > 0)
    std::snprintf(buf, sizeof buf, "d%llu:%dx%d:%d,%d,%dx%d",
                  static_cast<unsigned long long>(d.id()), pw, ph, crop.x, crop.y, crop.w, crop.h);
  else
    std::snprintf(buf, sizeof buf, "d%llu:%dx%d", static_cast<unsigned long long>(d.id()), pw, ph);
  return {pw, ph, crop, buf};
}

Renderer::Renderer(SDL_Renderer* r) : sdl_(r) {
  // Pictures are large and short-lived (a raster lives from its drawing to its upload; a texture
  // until it is evicted). From 256 KiB up they get pages of their own, which go back to the
  // system when freed, instead of growing the malloc heaps (of the worker threads too) that
  // would keep them after the picture has gone. A fixed threshold also stops glibc from raising
  // it after the first large free.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  pool_ = std::make_unique<RasterPool>(std::clamp(cores - 1, 1, 3));
  budget_ = kCacheMin;
}

Renderer::~Renderer() {
  pool_.reset();
  for (auto& [k, e] : cache_)
    if (e.tex) SDL_DestroyTexture(e.tex);
  for (const Spare& sp : spares_) SDL_DestroyTexture(sp.tex);
  dropScratch();
  dropCanvas();
}

bool Renderer::setKeepCanvas(bool on) {
  SDL_RendererInfo info;
  if (on &&
      !(sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE)))
    on = false;
  canvasOn_ = on;
  if (!on) dropCanvas();
  return on;
}

void Renderer::dropCanvas() {
  if (canvas_) SDL_DestroyTexture(canvas_);
  canvas_ = nullptr;
  canvasW_ = canvasH_ = 0;
  canvasHolds_ = false;
}

bool Renderer::bindCanvas(int w, int h) {
  if (canvas_ && (canvasW_ != w || canvasH_ != h)) dropCanvas();
  if (!canvas_) {
    canvas_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!canvas_) return false;
    SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
    canvasW_ = w;
    canvasH_ = h;
  }
  if (SDL_SetRenderTarget(sdl_, canvas_) == 0) return true;
  dropCanvas();
  return false;
}

bool Renderer::showKept() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  if (!canvasOn_ || !canvasHolds_ || w != canvasW_ || h != canvasH_) return false;
  SDL_RenderSetClipRect(sdl_, nullptr);
  return SDL_RenderCopy(sdl_, canvas_, nullptr, nullptr) == 0;
}

void Renderer::finishPrepared() {
  while (pool_->pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool Renderer::absorbPrepared(std::size_t most) {
  // Prepared pictures count as used just before this frame: what the frame shows is kept first,
  // then these, then older pictures.
  auto done = pool_->takeFinished(most);
  for (auto& [key, raster] : done.first)
    if (!cache_.count(key))
      if (Entry* e = upload(key, std::move(raster))) e->used = frame_ > 0 ? frame_ - 1 : 0;
  return done.second;
}

void Renderer::prefetch(const SymbolDef& s, int frame, int nowFrame, const Transform& t, int depth,
                        Rect view, std::vector<Want>& out) {
  if (depth > 8) return;
  if (s.mask) view = view.intersected(t.applyBounds(*s.mask));
  for (const auto& layer : s.layers) {
    const KeyDef* k = layer.keyAt(frame);
    // A layer that keeps its key is on the stage already, as the game has it: drawn when seen,
    // and a panel or menu it holds hidden is not wanted next.
    if (!k || (depth == 0 && k == layer.keyAt(nowFrame))) continue;
    for (const auto& e : k->elements) {
      if (!e.visible || e.at.alpha <= 0) continue;
      Transform et = t * Transform::of(e.at.x, e.at.y, e.at.scaleX, e.at.scaleY, e.at.rotation);
      Rect ev = e.mask ? view.intersected(t.applyBounds(*e.mask)) : view;
      if (ev.w <= 0 || ev.h <= 0) continue;
      if (e.kind == ElementDef::Kind::Draw) {
        Rect on = et.applyBounds(e.drawing->bounds());
        if (on.x >= ev.x + ev.w || on.right() <= ev.x || on.y >= ev.y + ev.h || on.bottom() <= ev.y)
          continue;  // outside the stage or masked away
        Shown sh = shown(*e.drawing, et, ev.x, ev.y, ev.w, ev.h);
        std::size_t bytes = rasterBytes(sh.pw, sh.ph, sh.crop);
        out.push_back({e.drawing, sh.pw, sh.ph, sh.crop, std::move(sh.key), bytes});
      } else if (e.kind == ElementDef::Kind::Place && e.symbol) {
        prefetch(*e.symbol, 1, 0, et, depth + 1, ev, out);
      }
    }
  }
}

void Renderer::prepare(Stage& stage) {
  // The pictures' own jobs build their hit masks: no mask-only jobs to queue ahead of them.
  askMasks_ = false;
  list(stage);
  askMasks_ = true;
  if (start_) takeStartPictures();
  for (const auto& cmd : cmds_)
    if (cmd.kind == Cmd::Kind::Shape && !cache_.count(cmd.key) && !pool_->known(cmd.key))
      pool_->request(cmd.clip->drawing_, cmd.pw, cmd.ph, cmd.key, cmd.crop);
  cmds_.clear();
}

void Renderer::takeStartPictures() {
  int w = px(std::ceil(stageW_)), h = px(std::ceil(stageH_));
  std::vector<StartPicture> kept = start_->read(w, h);
  bool missing = false;
  for (const Cmd& cmd : cmds_) {
    if (cmd.kind != Cmd::Kind::Shape || cache_.count(cmd.key) || pool_->known(cmd.key)) continue;
    StartPicture want{cmd.clip->drawing_->contentHash(), cmd.pw, cmd.ph, cmd.crop, {}};
    auto it = std::find_if(kept.begin(), kept.end(), [&](const StartPicture& p) {
      return p.drawing == want.drawing && p.pw == want.pw && p.ph == want.ph &&
             p.crop == want.crop && !p.raster.rgba.empty();
    });
    if (it != kept.end())
      pool_->offer(cmd.key, std::move(it->raster));
    else
      missing = true;
    if (std::none_of(startWanted_.begin(), startWanted_.end(),
                     [&](const auto& got) { return got.first == cmd.key; }))
      startWanted_.emplace_back(cmd.key, std::move(want));
  }
  if (!missing) {  // all there: nothing to write
    start_.reset();
    startWanted_.clear();
    return;
  }
  startW_ = w;
  startH_ = h;
}

void Renderer::keepForStart(const std::string& key, const Raster& r) {
  for (auto& [k, p] : startWanted_)
    if (k == key && p.raster.rgba.empty()) p.raster = r;
}

void Renderer::keepStartPictures() {
  if (start_ && !startWanted_.empty()) {
    std::vector<StartPicture> all;
    for (auto& [key, p] : startWanted_) {
      if (p.raster.rgba.empty()) break;  // the frame shown was not the one prepared
      all.push_back(std::move(p));
    }
    if (all.size() == startWanted_.size()) start_->write(startW_, startH_, all);
  }
  start_.reset();
  startWanted_.clear();
}

Renderer::Entry* Renderer::cached(const std::string& key) {
  auto it = cache_.find(key);
  if (it == cache_.end()) return nullptr;
  it->second.used = frame_;
  return &it->second;
}

Renderer::Entry* Renderer::upload(const std::string& key, Raster&& r) {
  struct LetGo {
    RasterPool& pool;
    Raster& r;
    ~LetGo() {
      if (r.rgba.size() >= kSpareMin) pool.discard(std::move(r));
    }
  } letGo{*pool_, r};
  largest_ = std::max<std::uint64_t>(
      largest_, static_cast<std::uint64_t>(r.width) * static_cast<std::uint64_t>(r.height));
  // Room is made before the new picture arrives, not after: the cache never holds the old
  // pictures and the new ones of a view at once (what the current frame shows always stays).
  if (bytes_ + spareBytes_ + r.rgba.size() > budget_)
    evictDownTo(budget_ > r.rgba.size() ? budget_ - r.rgba.size() : 0);
  if (!startWanted_.empty()) keepForStart(key, r);
  if (r.width <= 0 || r.height <= 0 ||
      r.rgba.size() < static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4) {
    // Nothing could be drawn (past cairo's limits, or out of memory on a worker): a picture that
    // shows nothing, kept as such, so that no frame asks for it again.
    Entry e{nullptr, 0, 0, 0, frame_};
    e.preview = static_cast<std::uint8_t>(previewDivOf(key));
    return &cache_.insert_or_assign(key, e).first->second;
  }
  // A picture of one colour throughout (a dimming layer over the whole stage) is kept as one
  // pixel, stretched where it is drawn.
  bool uniform = uniformColour(r);
  int tw = uniform ? 1 : r.width, th = uniform ? 1 : r.height;
  std::size_t n = static_cast<std::size_t>(tw) * th;
  SDL_Texture* tex = newTexture(tw, th);
  keepSpares(budget_ > bytes_ + n * 4 ? budget_ - bytes_ - n * 4 : 0);
  if (!tex) return nullptr;
  bool opaque = true;
  if (softwareTarget()) {
    // SDL's software renderer blends pictures in its target's own channel order (blue, green,
    // red, alpha in memory) with its fast blitters, any other order a pixel at a time: its
    // textures are made in that order, swapped straight into the texture's own memory.
    void* to = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(tex, nullptr, &to, &pitch) != 0) {
      SDL_DestroyTexture(tex);
      return nullptr;
    }
    std::uint32_t alpha = 0xff000000u;
    for (int y = 0; y < th; ++y) {
      const std::uint8_t* from = r.rgba.data() + static_cast<std::size_t>(y) * tw * 4;
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(to) +
                                                   static_cast<std::size_t>(y) * pitch);
      for (int x = 0; x < tw; ++x) {
        std::uint32_t p;
        std::memcpy(&p, from + static_cast<std::size_t>(x) * 4, 4);  // R, G, B, A in memory
        row[x] = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
        alpha &= p;
      }
    }
    SDL_UnlockTexture(tex);
    opaque = (alpha & 0xff000000u) == 0xff000000u;
  } else {
    for (std::size_t i = 0; i < n && opaque; ++i) opaque = r.rgba[i * 4 + 3] == 255;
    SDL_UpdateTexture(tex, nullptr, r.rgba.data(), tw * 4);
  }
  // Pictures without a see-through pixel are copied, not blended.
  SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(tex, 255);
  Entry e{tex, r.width, r.height, n * 4, frame_};
  e.preview = static_cast<std::uint8_t>(previewDivOf(key));
  if (e.preview) previewBytes_ += e.bytes;
  e.uniform = uniform;
  e.opaque = opaque;
  e.blended = !opaque;
  if (uniform) std::memcpy(e.rgba, r.rgba.data(), 4);
  bytes_ += e.bytes;
  auto [it, ok] = cache_.insert_or_assign(key, e);
  return &it->second;
}

SDL_Texture* Renderer::newTexture(int w, int h) {
  for (auto it = spares_.begin(); it != spares_.end(); ++it)
    if (it->w == w && it->h == h) {
      SDL_Texture* t = it->tex;
      spareBytes_ -= it->bytes;
      spares_.erase(it);
      return t;
    }
  const bool software = softwareTarget();
  ++made_;
  return SDL_CreateTexture(sdl_, software ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888,
                           software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
}

void Renderer::keepSpares(std::size_t room) {
  while (!spares_.empty() && (spareBytes_ > room || spares_.size() > kSpares)) {
    SDL_DestroyTexture(spares_.front().tex);
    spareBytes_ -= spares_.front().bytes;
    released_ += spares_.front().bytes;
    spares_.erase(spares_.begin());
  }
}

bool Renderer::softwareTarget() {
  if (software_ < 0) {
    SDL_RendererInfo info;
    software_ =
        SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) ? 1 : 0;
  }
  return software_ == 1;
}

void Renderer::trim() {
  if (bytes_ > budget_) evictDownTo(budget_ * 3 / 4);
  keepSpares(budget_ > bytes_ ? budget_ - bytes_ : 0);
}

void Renderer::evictDownTo(std::size_t target) {
  // Small pictures shown in the last frames stay too, the most recent first and up to a few MiB
  // of them: an animation that steps through a few pictures (a spinner's turns) would otherwise
  // draw each again at every turn on a busy screen, while the small pictures of views just left
  // go like any other.
  constexpr std::uint64_t kRecentFrames = 60;
  constexpr std::size_t kSmallBytes = 256u << 10, kRecentBytes = 4u << 20;
  std::vector<std::pair<std::uint64_t, const std::string*>> recent;
  for (auto& [k, e] : cache_)
    if (e.used < frame_ && e.bytes <= kSmallBytes && e.used + kRecentFrames >= frame_)
      recent.emplace_back(e.used, &k);
  std::sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : *a.second < *b.second;
  });
  std::unordered_set<std::string_view> kept;
  for (std::size_t held = 0; const auto& [used, k] : recent) {
    held += cache_.at(*k).bytes;
    if (held > kRecentBytes) break;
    kept.insert(*k);
  }
  // Least recently used first among what the views one step away do not show (a preview whose
  // sharp picture is cached among them); then their sharp pictures, farthest first; then their
  // previews, farthest first, and those only past the previews' share of the budget.
  struct Candidate {
    std::uint8_t tier;
    std::uint64_t rank;  // lower goes first
    std::string key;
    bool operator<(const Candidate& o) const {
      return tier != o.tier ? tier < o.tier : rank != o.rank ? rank < o.rank : key < o.key;
    }
  };
  std::vector<Candidate> order;
  for (auto& [k, e] : cache_) {
    if (e.used >= frame_ || kept.count(k)) continue;
    auto w = wanted_.find(k);
    if (w == wanted_.end() || (e.preview && cache_.count(sharpKeyOf(k))))
      order.push_back({0, e.used, k});
    else
      order.push_back({w->second.tier, ~static_cast<std::uint64_t>(w->second.order), k});
  }
  std::sort(order.begin(), order.end());
  std::size_t freed = 0;
  const std::size_t share = budget_ / kPreviewShare;
  for (auto& c : order) {
    if (bytes_ <= target) break;
    if (c.tier == 2 && previewBytes_ <= share) break;
    auto it = cache_.find(c.key);
    if (it == cache_.end()) continue;
    bytes_ -= it->second.bytes;
    if (it->second.preview) previewBytes_ -= it->second.bytes;
    if (it->second.bytes >= kSpareMin) {
      spares_.push_back({it->second.tex, it->second.w, it->second.h, it->second.bytes});
      spareBytes_ += it->second.bytes;
    } else {
      freed += it->second.bytes;
      if (it->second.tex) SDL_DestroyTexture(it->second.tex);
    }
    cache_.erase(it);
  }
  // Pictures drawn on the worker threads were allocated in their malloc arenas, which keep freed
  // pages to themselves; past a few MiB let go, they go back to the system.
  released_ += freed;
  // A played window has that done on a thread of the worker pool's own (1–4 ms at phone size,
  // which a tap's frame would wait for); a scripted run at once, as its memory is measured.
  if (released_ >= (16u << 20)) {
    if (hostAbsorbs_)
      pool_->trimSoon();
    else
      malloc_trim(0);
    released_ = 0;
  }
}

void Renderer::pushClip(double x, double y, double w, double h) {
  ClipRect r{px(std::floor(x)), px(std::floor(y)), px(std::ceil(x + w)) - px(std::floor(x)),
             px(std::ceil(y + h)) - px(std::floor(y)), true};
  if (!clips_.empty() && clips_.back().on) {
    const ClipRect& o = clips_.back();
    int l = std::max(r.x, o.x), t = std::max(r.y, o.y);
    int rr = std::min(r.x + r.w, o.x + o.w), b = std::min(r.y + r.h, o.y + o.h);
    r = {l, t, std::max(0, rr - l), std::max(0, b - t), true};
  }
  r.w = std::max(0, r.w);
  r.h = std::max(0, r.h);
  clips_.push_back(r);
}

void Renderer::popClip() { clips_.pop_back(); }

void Renderer::list(Stage& stage) {
  stage_ = &stage;
  stageW_ = stage.width();
  stageH_ = stage.height();
  double want = stageW_ * stageH_ * 4 * kCacheScreens;
  budget_ = std::clamp(static_cast<std::size_t>(want), kCacheMin, kCacheMax);
  cmds_.clear();
  clips_.clear();
  letterbox_ = stage.letterbox();
  if (stage.root_) listClip(*stage.root_, Transform{}, 1.0, nullptr);
  listClip(*stage.overlay_, Transform{}, 1.0, nullptr);
}

void Renderer::draw(Stage& stage) {
  list(stage);
  paint();
  afterFrame(stage);
}

bool Renderer::render(Stage& stage) {
  list(stage);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  auto sameBox = [](const std::optional<Rect>& a, const std::optional<Rect>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h));
  };
  bool same = haveLast_ && w == lastW_ && h == lastH_ && sameBox(letterbox_, lastLetterbox_);
  // Settled before the comparison: a picture shown from its preview last time and sharp now
  // makes the frame differ, and repaints.
  holding_ = !waitForPictures_ && !picturesReady();
  if (same && cmds_ == last_) {
    holding_ = false;
    if (!hostAbsorbs_) absorbPrepared();
    afterFrame(stage);
    return false;
  }
  if (holding_) {
    afterFrame(stage);
    return false;
  }
  std::vector<PixelRect> parts;
  // The bars beside a letterboxed area are drawn out of its edges: such frames are painted whole.
  bool kept = keeps_ || (canvasOn_ && canvasHolds_ && canvasW_ == w && canvasH_ == h);
  if (same && kept && !letterbox_) parts = changed(w, h);
  partial_ = !parts.empty();
  if (partial_)
    paintCmds(&parts);
  else
    paint();
  if (prefetchAfterPresent_)
    prefetchDue_ = true;
  else
    afterFrame(stage);
  return true;
}

void Renderer::afterPresent(Stage& stage) {
  if (std::exchange(prefetchDue_, false)) afterFrame(stage);
}

bool Renderer::picturesReady() {
  // What the frame shows stays while what it lacks comes in.
  for (const Cmd& cmd : cmds_) cached(cmd.key);
  // A few MiB of finished ones become textures each time: the rest at the next wake-up.
  constexpr std::size_t kUploadBytes = 12u << 20;
  std::size_t uploaded = 0;
  bool ready = true, more = false;
  auto uploadDone = [&](const std::string& key) {
    if (uploaded >= kUploadBytes) return more = true, false;
    auto r = pool_->takeDone(key);
    if (!r) return false;
    uploaded += r->rgba.size();
    Entry* e = upload(key, std::move(*r));
    if (e) e->used = frame_;
    return e != nullptr;
  };
  for (Cmd& cmd : cmds_) {
    cmd.from = 0;
    if (cmd.kind != Cmd::Kind::Shape || cache_.count(cmd.key)) continue;
    if (uploaded >= kUploadBytes) {
      more = true;
    } else if (auto r = pool_->takeOrHurry(cmd.clip->drawing_, cmd.pw, cmd.ph, cmd.key, cmd.crop)) {
      uploaded += r->rgba.size();
      if (Entry* e = upload(cmd.key, std::move(*r))) {
        e->used = frame_;
        continue;
      }
    }
    // Not there yet: its preview meanwhile, else the frame waits. A large picture's preview is
    // drawn too, behind the sharp one's start: it is the sooner of the two.
    for (int div : {2, 4}) {
      std::string pk = previewKey(cmd.key, div);
      if (cached(pk) || uploadDone(pk)) {
        cmd.from = static_cast<std::uint8_t>(div);
        break;
      }
    }
    if (cmd.from) continue;
    const std::size_t bytes = rasterBytes(cmd.pw, cmd.ph, cmd.crop);
    if (bytes > kSmallPicture && !pool_->known(previewKey(cmd.key, 2))) {
      Scaled p = previewSize(cmd.pw, cmd.ph, cmd.crop, 4);
      const std::string pk = previewKey(cmd.key, 4);
      if (auto r = pool_->takeOrHurry(cmd.clip->drawing_, p.pw, p.ph, pk, p.crop))
        if (Entry* e = upload(pk, std::move(*r))) {
          e->used = frame_;
          cmd.from = 4;
          continue;
        }
    }
    ready = false;
  }
  if (more) wakeMainLoop();  // more finished ones wait
  return ready;
}

PixelRect Renderer::boundsOf(const Cmd& c) {
  double x0 = c.x, y0 = c.y, x1 = c.x + c.w, y1 = c.y + c.h;
  if (c.angle != 0) {
    // Turned about its top-left corner, clockwise on the screen.
    double a = c.angle * M_PI / 180.0, co = std::cos(a), si = std::sin(a);
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    for (double cx : {0.0, static_cast<double>(c.w)})
      for (double cy : {0.0, static_cast<double>(c.h)}) {
        double px = c.x + cx * co - cy * si, py = c.y + cx * si + cy * co;
        x0 = std::min(x0, px);
        y0 = std::min(y0, py);
        x1 = std::max(x1, px);
        y1 = std::max(y1, py);
      }
  }
  // A pixel of margin round every side: places and sizes in fractions of a pixel.
  int l = px(std::floor(x0)) - 1, t = px(std::floor(y0)) - 1, r = px(std::ceil(x1)) + 1,
      b = px(std::ceil(y1)) + 1;
  if (c.rect.on) {
    l = std::max(l, c.rect.x);
    t = std::max(t, c.rect.y);
    r = std::min(r, c.rect.x + c.rect.w);
    b = std::min(b, c.rect.y + c.rect.h);
  }
  if (r <= l || b <= t) return {};
  return {l, t, r - l, b - t};
}

namespace {
bool meet(const PixelRect& a, const PixelRect& b) {
  return a.w > 0 && b.w > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
         b.y < a.y + a.h;
}
PixelRect joined(const PixelRect& a, const PixelRect& b) {
  int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
  int r = std::max(a.x + a.w, b.x + b.w), bt = std::max(a.y + a.h, b.y + b.h);
  return {l, t, r - l, bt - t};
}
double area(const PixelRect& r) { return static_cast<double>(r.w) * r.h; }
}  // namespace

std::vector<PixelRect> Renderer::changed(int w, int h) const {
  // What differs between the lists: the pictures between the longest equal start and end of the
  // two, each where it was and where it is (one by one when as many pictures stand in both).
  std::vector<PixelRect> parts;
  auto add = [&](const Cmd& c) {
    PixelRect b = boundsOf(c);
    int l = std::max(0, b.x), t = std::max(0, b.y), r = std::min(w, b.x + b.w),
        bt = std::min(h, b.y + b.h);
    if (b.w > 0 && r > l && bt > t) parts.push_back({l, t, r - l, bt - t});
  };
  std::size_t n = last_.size(), m = cmds_.size(), p = 0, q = 0;
  while (p < n && p < m && last_[p] == cmds_[p]) ++p;
  while (q < n - p && q < m - p && last_[n - 1 - q] == cmds_[m - 1 - q]) ++q;
  if (n - q - p == m - q - p) {
    for (std::size_t i = p; i < n - q; ++i)
      if (!(last_[i] == cmds_[i])) {
        add(last_[i]);
        add(cmds_[i]);
      }
  } else {
    for (std::size_t i = p; i < n - q; ++i) add(last_[i]);
    for (std::size_t i = p; i < m - q; ++i) add(cmds_[i]);
  }
  // Parts that meet, or that cost little more joined than apart, become one; past a few parts,
  // one round them all. Half the target or more is painted whole (empty: paint it all).
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < parts.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < parts.size() && !merged; ++j)
        if (meet(parts[i], parts[j]) ||
            area(joined(parts[i], parts[j])) <= 1.25 * (area(parts[i]) + area(parts[j]))) {
          parts[i] = joined(parts[i], parts[j]);
          parts.erase(parts.begin() + static_cast<long>(j));
          merged = true;
        }
  }
  if (parts.size() > 8) {
    PixelRect all = parts[0];
    for (const auto& r : parts) all = joined(all, r);
    parts = {all};
  }
  double total = 0;
  for (const auto& r : parts) total += area(r);
  if (parts.empty() || total * 2 >= static_cast<double>(w) * h) return {};
  return parts;
}

void Renderer::afterFrame(Stage& stage) {
  prefetchDue_ = false;
  // What the game expects to show next is drawn in the background, after this frame: as much of
  // it, nearest first, as the cache holds beside what is on screen.
  std::size_t onScreen = 0;
  for (const auto& [k, e] : cache_)
    if (e.used == frame_) onScreen += e.bytes;
  // Pictures still queued for views that were next a frame ago are dropped for those next now;
  // pictures being drawn or waiting to become textures count against the cache already.
  auto next = stage.takePrefetches();
  if (!next.empty()) {
    pool_->dropQueued();
    std::vector<Want> wants;
    for (const auto& p : next)
      if (auto c = p.clip.lock(); c && c->onStage() && c->symbol())
        prefetch(*c->symbol(), p.frame, c->currentFrame(), c->globalTransform(), 0,
                 Rect{0, 0, stageW_, stageH_}, wants);
    prefetchRound(wants, onScreen);
  }
  trim();
}

// A round of prefetches for the views the game names next, nearest first. In a window that
// shows previews: first the preview of every picture of theirs not cached sharp (a small
// picture sharp at once: its preview would save nothing), at a quarter of its pixels when all of
// them fit in the previews' share of the budget, else at a sixteenth; then the sharp pictures,
// as far as the budget goes beside what is on screen. Pictures being drawn or waiting to become
// textures count against the budget already.
void Renderer::prefetchRound(const std::vector<Want>& wants, std::size_t onScreen) {
  wanted_.clear();
  double left = static_cast<double>(budget_) - static_cast<double>(onScreen) -
                static_cast<double>(pool_->heldBytes());
  auto ask = [&](const Want& w, const std::string& key, int div) {
    if (cache_.count(key) || pool_->known(key)) return false;
    if (div == 0) {
      pool_->request(w.drawing, w.pw, w.ph, key, w.crop);
      left -= static_cast<double>(w.bytes);
    } else {
      Scaled p = previewSize(w.pw, w.ph, w.crop, div);
      pool_->request(w.drawing, p.pw, p.ph, key, p.crop);
      left -= static_cast<double>(p.bytes());
    }
    return true;
  };
  const bool previews = !waitForPictures_;
  if (previews) {
    std::size_t all = 0;
    for (const Want& w : wants)
      if (w.bytes > kSmallPicture && !cache_.count(w.key)) all += w.bytes;
    const std::size_t share = budget_ / kPreviewShare;
    const int div = all / 4 <= share ? 2 : 4;
    // The share is theirs even when the frame on screen takes the whole budget.
    left = std::max(left, static_cast<double>(share));
    for (std::size_t i = 0; i < wants.size(); ++i) {
      const Want& w = wants[i];
      if (w.bytes <= kSmallPicture || cache_.count(w.key)) {
        wanted_.try_emplace(w.key, Wanted{2, i});
        ask(w, w.key, 0);
        continue;
      }
      wanted_.try_emplace(w.key, Wanted{1, i});
      for (int d : {2, 4}) wanted_.try_emplace(previewKey(w.key, d), Wanted{2, i});
      if (!cache_.count(previewKey(w.key, 2)) && !cache_.count(previewKey(w.key, 4)) &&
          !pool_->known(previewKey(w.key, 2)) && left > 0)
        ask(w, previewKey(w.key, div), div);
    }
  }
  for (std::size_t i = 0; i < wants.size(); ++i) {
    const Want& w = wants[i];
    wanted_.try_emplace(w.key, Wanted{1, i});
    if (left > 0 && ask(w, w.key, 0)) continue;
    if (cache_.count(w.key) || pool_->known(w.key)) pool_->requestMask(w.drawing);
  }
}

// How one clip stands on the stage: its transform and alpha, the area left to draw in, and the
// drawn size and angle of its own coordinate axes.
struct Renderer::Placing {
  Clip& c;
  Transform t;
  ClipRect area;
  std::uint8_t a8;
  double sx, sy, angle;
  bool flip;

  Placing(Clip& clip, const Transform& transform, ClipRect drawIn, double alpha)
      : c(clip),
        t(transform),
        area(drawIn),
        a8(static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255))),
        sx(t.scaleXLength()),
        sy(t.scaleYLength()),
        flip(t.det() < 0) {
    angle = std::atan2(flip ? -t.b : t.b, flip ? -t.a : t.a) * 180.0 / M_PI;
    if (std::abs(angle) < 1e-6) angle = 0;
  }
  bool seen(const Rect& onStage) const {
    return area.w > 0 && area.h > 0 && onStage.x < area.x + area.w && onStage.right() > area.x &&
           onStage.y < area.y + area.h && onStage.bottom() > area.y;
  }
  // Sets where `cmd` (its pw x ph set) draws the clip's box `localBox`, within `rect`.
  void place(Cmd& cmd, Rect localBox, ClipRect rect) const {
    Point o = t.apply({flip ? localBox.right() : localBox.x, localBox.y});
    cmd.x = static_cast<float>(o.x);
    cmd.y = static_cast<float>(o.y);
    cmd.w = static_cast<float>(cmd.pw);
    cmd.h = static_cast<float>(cmd.ph);
    cmd.angle = static_cast<float>(angle);
    cmd.flip = flip;
    cmd.alpha = a8;
    cmd.rect = rect;
    cmd.clip = &c;
  }
};

// Lists the pictures of `c`'s subtree that can be seen. Shapes that cannot be seen for their
// alpha or place still get their hit masks prepared: they can be tapped.
void Renderer::listClip(Clip& c, const Transform& parent, double alpha, const Glow* glow) {
  if (!c.visible_) return;
  alpha *= c.alpha_;
  Transform t = parent * c.localTransform();
  int clipped = pushMasks(c, parent, t);  // each intersects the ones outside it
  Placing at(c, t, drawArea(), alpha);
  switch (c.kind_) {
    case Clip::Kind::Shape:
      listShape(at, glow);
      break;
    case Clip::Kind::Text:
      listText(at, glow);
      break;
    case Clip::Kind::Movie: {
      if (c.glow_ && !glow) {
        Glow g = *c.glow_;
        for (auto& ch : c.children_) listClip(*ch, t, alpha, &g);
      }
      for (auto& ch : c.children_) listClip(*ch, t, alpha, glow);
      break;
    }
  }
  while (clipped-- > 0) popClip();
}

// Pushes the clip's own masks (its place's, its symbol's); returns how many.
int Renderer::pushMasks(const Clip& c, const Transform& parent, const Transform& t) {
  int pushed = 0;
  if (c.mask_) {
    Rect m = parent.applyBounds(*c.mask_);
    pushClip(m.x, m.y, m.w, m.h);
    ++pushed;
  }
  if (c.symbol_ && c.symbol_->mask) {
    Rect m = t.applyBounds(*c.symbol_->mask);
    pushClip(m.x, m.y, m.w, m.h);
    ++pushed;
  }
  return pushed;
}

// The area left to draw in: the stage, within the clip rectangles in force.
Renderer::ClipRect Renderer::drawArea() const {
  ClipRect area{0, 0, px(std::ceil(stageW_)), px(std::ceil(stageH_)), false};
  if (!clips_.empty()) {
    const ClipRect& r = clips_.back();
    int l = std::max(0, r.x), tp = std::max(0, r.y);
    int rr = std::min(area.w, r.x + r.w), b = std::min(area.h, r.y + r.h);
    area = {l, tp, std::max(0, rr - l), std::max(0, b - tp), true};
  }
  return area;
}

void Renderer::listShape(const Placing& at, const Glow* glow) {
  const Transform& t = at.t;
  const Drawing& d = *at.c.drawing_;
  const ClipRect rect = clips_.empty() ? ClipRect{0, 0, 0, 0, false} : clips_.back();
  Rect onStage = t.applyBounds(d.bounds());
  if (at.a8 == 0 || !at.seen(onStage)) {
    if (askMasks_ && !d.hitMaskReady() && at.seen(onStage)) pool_->requestMask(at.c.drawing_);
    return;
  }
  // A glow is blurred whole.
  Shown sh =
      glow ? shown(d, t, 0, 0, 1e12, 1) : shown(d, t, at.area.x, at.area.y, at.area.w, at.area.h);
  if (glow) {
    int rx = std::max(1, px(std::round(glow->blurX * at.sx))),
        ry = std::max(1, px(std::round(glow->blurY * at.sy)));
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s:g%x:%d:%d:%g:%g", sh.key.c_str(), glow->color, rx, ry,
                  glow->strength, glow->alpha);
    Cmd cmd{Cmd::Kind::Glow, buf, sh.pw, sh.ph};
    Point o = t.apply({d.bounds().x, d.bounds().y});
    cmd.x = static_cast<float>(o.x - rx);
    cmd.y = static_cast<float>(o.y - ry);
    cmd.w = static_cast<float>(sh.pw + 2 * rx);
    cmd.h = static_cast<float>(sh.ph + 2 * ry);
    cmd.angle = 0;
    cmd.flip = false;
    cmd.alpha = at.a8;
    cmd.rect = rect;
    cmd.rx = rx;
    cmd.ry = ry;
    cmd.clip = &at.c;
    cmd.glow = *glow;
    cmds_.push_back(std::move(cmd));
    return;
  }
  Cmd cmd{Cmd::Kind::Shape, std::move(sh.key), sh.pw, sh.ph};
  at.place(cmd, d.bounds(), rect);
  cropTo(cmd, sh.crop);
  cmds_.push_back(std::move(cmd));
  if (askMasks_ && !d.hitMaskReady()) pool_->requestMask(at.c.drawing_);
}

void Renderer::listText(const Placing& at, const Glow* glow) {
  if (glow) return;
  const TextField& tf = *at.c.text_;
  const TextDef& f = tf.format();
  if (at.a8 == 0 || !at.seen(at.t.applyBounds({0, 0, f.width, f.height}))) return;
  bool caret = stage_->focus() == &at.c;
  int pw = std::max(1, px(std::ceil(f.width * at.sx))),
      ph = std::max(1, px(std::ceil(f.height * at.sy)));
  std::string key = "t" + f.font + ":" + std::to_string(f.size) + ":" + std::to_string(f.align) +
                    (f.bold ? "b" : "") + ":" + std::to_string(f.width) + "x" +
                    std::to_string(f.height) + ":" + std::to_string(pw) + "x" + std::to_string(ph) +
                    ":" + std::to_string(f.color) + (caret ? ":c:" : ":");
  // A field much larger than the stage is drawn only for the part the stage shows, as a drawing is.
  const PixelRect crop = partShown({0, 0, f.width, f.height}, at.t, pw, ph, at.area.x, at.area.y,
                                   at.area.w, at.area.h);
  if (crop.w > 0)
    key += std::to_string(crop.x) + "," + std::to_string(crop.y) + "," + std::to_string(crop.w) +
           "x" + std::to_string(crop.h) + ":";
  key += shownPart(f, tf.text());  // what lies past it is never drawn
  Cmd cmd{Cmd::Kind::Text, std::move(key), pw, ph};
  at.place(cmd, {0, 0, f.width, f.height},
           clips_.empty() ? ClipRect{0, 0, 0, 0, false} : clips_.back());
  cropTo(cmd, crop);
  cmd.caret = caret;
  cmds_.push_back(std::move(cmd));
}

Renderer::Entry* Renderer::texture(const Cmd& cmd) {
  if (cmd.from)
    if (Entry* e = cached(previewKey(cmd.key, cmd.from))) return e;
  if (Entry* e = cached(cmd.key)) return e;
  const Clip& c = *cmd.clip;
  switch (cmd.kind) {
    case Cmd::Kind::Shape: {
      auto ready = pool_->take(cmd.key);
      if (!ready) {
        // Room first, then the picture: the cache's old pictures and the new raster are not held
        // at once (its upload then finds the room made).
        const std::size_t need = rasterBytes(cmd.pw, cmd.ph, cmd.crop);
        if (bytes_ + spareBytes_ + need > budget_) evictDownTo(budget_ > need ? budget_ - need : 0);
        try {
          ready = c.drawing_->rasterisePixels(cmd.pw, cmd.ph, cmd.crop);
        } catch (const std::bad_alloc&) {
          ready = Raster{};  // shows nothing, as a picture a worker failed to draw
        }
      }
      return upload(cmd.key, std::move(*ready));
    }
    case Cmd::Kind::Glow:
      return upload(cmd.key,
                    glowOf(c.drawing_->rasterisePixels(cmd.pw, cmd.ph), cmd.glow, cmd.rx, cmd.ry));
    case Cmd::Kind::Text: {
      const TextDef& f = c.text_->format();
      return upload(cmd.key, rasteriseText(f, c.text_->text(), cmd.pw / f.width, cmd.ph / f.height,
                                           cmd.caret, cmd.crop));
    }
  }
  return nullptr;
}

void Renderer::paint() { paintCmds(nullptr); }

void Renderer::paintCmds(const std::vector<PixelRect>* only) {
  ++frame_;
  ++renders_;
  // Everything the frame shows counts as used by it before anything new comes in, painted now
  // or kept from before: room is never made by evicting a picture on screen.
  std::uint64_t previews = 0;
  for (const Cmd& cmd : cmds_) {
    cached(cmd.key);
    if (cmd.from) previews += cached(previewKey(cmd.key, cmd.from)) != nullptr;
  }
  stretched_ = previews > 0;
  stretchedFrames_ += stretched_;
  if (!hostAbsorbs_) absorbPrepared();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  // On a canvas: painted there, then copied whole to the target.
  const bool onCanvas = canvasOn_ && bindCanvas(w, h);
  if (canvasOn_ && !onCanvas) {  // no canvas after all: the target gets all of it, from now on
    canvasOn_ = false;
    only = nullptr;
    partial_ = false;
  }
  // Where a picture lands on the target. A preview is stretched to the place of its sharp picture.
  auto placed = [](const Cmd& cmd, const Entry& e) {
    SDL_FRect dst{cmd.x, cmd.y, e.preview ? cmd.w : static_cast<float>(e.w),
                  e.preview ? cmd.h : static_cast<float>(e.h)};
    if (cmd.angle == 0) {
      // To the nearest pixel: SDL's software renderer cuts a place to its whole pixels, so a
      // picture at 99.9996 would land a pixel high and its clip rectangle take its last row.
      const float x1 = std::round(dst.x + dst.w), y1 = std::round(dst.y + dst.h);
      dst.x = std::round(dst.x);
      dst.y = std::round(dst.y);
      dst.w = x1 - dst.x;
      dst.h = y1 - dst.y;
    }
    return dst;
  };
  // On SDL's software target the renderer lays most pictures into the target's pixels itself;
  // what SDL still draws (turned or flipped pictures, the letterbox) is queued, so the queue is
  // run before each picture laid here.
  blit::Pixels pixels;
  const bool direct = !onCanvas && targetPixels(w, h, pixels);
  bool queued = false;
  auto sdlDraws = [&] {
    queued = true;
    ++bySdl_;
  };
  auto ownDraws = [&] {
    if (queued) SDL_RenderFlush(sdl_);
    queued = false;
  };
  // Paints the frame's pictures within `area` (nullptr: everywhere), each through its own clip
  // rectangle within the area.
  auto pictures = [&](const PixelRect* within) {
    bool set = false;
    SDL_Rect current{0, 0, 0, 0};
    bool currentOn = false;
    for (const Cmd& cmd : cmds_) {
      if (within && !meet(boundsOf(cmd), *within)) continue;
      const PixelRect* area = within;
      bool on = cmd.rect.on || area;
      SDL_Rect sr{0, 0, 0, 0};
      if (on) {
        int l = cmd.rect.on ? cmd.rect.x : area->x, t = cmd.rect.on ? cmd.rect.y : area->y;
        int r = cmd.rect.on ? cmd.rect.x + cmd.rect.w : area->x + area->w;
        int b = cmd.rect.on ? cmd.rect.y + cmd.rect.h : area->y + area->h;
        if (area && cmd.rect.on) {
          l = std::max(l, area->x);
          t = std::max(t, area->y);
          r = std::min(r, area->x + area->w);
          b = std::min(b, area->y + area->h);
        }
        sr = r > l && b > t ? SDL_Rect{l, t, r - l, b - t} : SDL_Rect{-10, -10, 1, 1};
      }
      Entry* e = texture(cmd);
      if (!e || !e->tex) continue;  // a picture that shows nothing
      SDL_FRect dst = placed(cmd, *e);
      SDL_FPoint centre{0, 0};
      if (direct && cmd.angle == 0 && !cmd.flip) {
        ownDraws();
        const blit::Box to{px(dst.x), px(dst.y), px(dst.w), px(dst.h)};
        const blit::Box in = on ? blit::Box{sr.x, sr.y, sr.w, sr.h} : blit::Box{0, 0, w, h};
        if (e->uniform) {
          const std::uint32_t a = (e->rgba[3] * cmd.alpha + 127u) / 255u;
          blit::fill(pixels, blit::meet(to, in),
                     a << 24 | std::uint32_t{e->rgba[0]} << 16 | std::uint32_t{e->rgba[1]} << 8 |
                         e->rgba[2]);
          ++laid_;
          continue;
        }
        void* p = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(e->tex, nullptr, &p, &pitch) == 0) {
          SDL_UnlockTexture(e->tex);  // read only: on the software renderer its own pixels
          const blit::Pixels src{static_cast<std::uint8_t*>(p), pitch, e->w, e->h};
          if (e->preview)
            blit::stretch(pixels, to, src, in, cmd.alpha, e->opaque);
          else if (e->opaque && cmd.alpha == 255)
            blit::copy(pixels, to.x, to.y, src, in);
          else
            blit::blend(pixels, to.x, to.y, src, in, cmd.alpha);
          ++laid_;
          continue;
        }
      }
      // What SDL draws goes through the clip rectangle, set only when it changes.
      if (!set || on != currentOn ||
          (on &&
           (sr.x != current.x || sr.y != current.y || sr.w != current.w || sr.h != current.h))) {
        set = true;
        currentOn = on;
        current = sr;
        SDL_RenderSetClipRect(sdl_, on ? &sr : nullptr);
      }
      sdlDraws();
      if (e->uniform && cmd.angle == 0) {
        // A fill: SDL's software renderer stretching one pixel through a clip rectangle loses
        // the part of it the clip cuts.
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl_, e->rgba[0], e->rgba[1], e->rgba[2],
                               static_cast<Uint8>((e->rgba[3] * cmd.alpha + 127) / 255));
        SDL_RenderFillRectF(sdl_, &dst);
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        continue;
      }
      // A turned picture gains see-through corners.
      if (bool blend = !e->opaque || cmd.alpha < 255 || cmd.angle != 0; blend != e->blended) {
        e->blended = blend;
        SDL_SetTextureBlendMode(e->tex, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      }
      if (e->preview && !e->opaque && cmd.angle == 0 && !cmd.flip && !onCanvas &&
          softwareTarget() && blendStretched(*e, dst, on ? &sr : nullptr, cmd.alpha, w, h))
        continue;
      SDL_SetTextureAlphaMod(e->tex, cmd.alpha);
      if (cmd.angle == 0 && !cmd.flip)
        SDL_RenderCopyF(sdl_, e->tex, nullptr, &dst);
      else
        SDL_RenderCopyExF(sdl_, e->tex, nullptr, &dst, cmd.angle, &centre,
                          cmd.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
  };
  // The target's black under the pictures, unless the first of them covers it all (a view's
  // backdrop): a whole-window fill is a tenth of the frame at phone size.
  auto clear = [&](const PixelRect* r) {
    if (direct) {
      const PixelRect area = r ? *r : PixelRect{0, 0, w, h};
      for (const Cmd& cmd : cmds_) {
        if (!meet(boundsOf(cmd), area)) continue;
        const Entry* e = texture(cmd);
        if (!e || !e->tex || !e->opaque || cmd.alpha != 255 || cmd.angle != 0 || cmd.flip) break;
        const SDL_FRect d = placed(cmd, *e);
        auto holds = [&](float x, float y, float x1, float y1) {
          return x <= area.x && y <= area.y && x1 >= area.x + area.w && y1 >= area.y + area.h;
        };
        if (holds(d.x, d.y, d.x + d.w, d.y + d.h) &&
            (!cmd.rect.on || holds(static_cast<float>(cmd.rect.x), static_cast<float>(cmd.rect.y),
                                   static_cast<float>(cmd.rect.x + cmd.rect.w),
                                   static_cast<float>(cmd.rect.y + cmd.rect.h))))
          return;
        break;
      }
      ownDraws();
      blit::fill(pixels, r ? blit::Box{r->x, r->y, r->w, r->h} : blit::Box{0, 0, w, h},
                 0xff000000u);
      return;
    }
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    if (r) {
      SDL_Rect sr{r->x, r->y, r->w, r->h};
      SDL_RenderFillRect(sdl_, &sr);
    } else {
      SDL_RenderClear(sdl_);
    }
  };
  if (!only) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    clear(nullptr);
    pictures(nullptr);
    damage_ = {{0, 0, w, h}};
    painted_ += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  } else {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    for (const PixelRect& r : *only) {
      SDL_Rect sr{r.x, r.y, r.w, r.h};
      SDL_RenderSetClipRect(sdl_, &sr);
      clear(&r);
      pictures(&r);
      painted_ += static_cast<std::uint64_t>(r.w) * static_cast<std::uint64_t>(r.h);
    }
    damage_ = *only;
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
  if (letterbox_) fillBars(*letterbox_);
  if (onCanvas) {
    SDL_SetRenderTarget(sdl_, nullptr);
    canvasHolds_ = true;
    showKept();
  }
  last_ = cmds_;
  lastLetterbox_ = letterbox_;
  haveLast_ = true;
  lastW_ = w;
  lastH_ = h;
}

bool Renderer::targetPixels(int w, int h, blit::Pixels& out) {
  if (!softwareTarget()) return false;
  SDL_Surface* s = surface_;
  if (!s) {
    SDL_Window* win = SDL_RenderGetWindow(sdl_);
    s = win ? SDL_GetWindowSurface(win) : nullptr;
  }
  if (!s || !s->pixels || s->w != w || s->h != h || SDL_MUSTLOCK(s)) return false;
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888 && s->format->format != SDL_PIXELFORMAT_RGB888)
    return false;
  out = {static_cast<std::uint8_t*>(s->pixels), s->pitch, s->w, s->h};
  return true;
}

bool Renderer::blendStretched(const Entry& e, const SDL_FRect& dst, const SDL_Rect* clip,
                              std::uint8_t alpha, int targetW, int targetH) {
  // Where SDL's software renderer puts a copy: the rectangle's values cut to whole pixels.
  const int dx = static_cast<int>(dst.x), dy = static_cast<int>(dst.y),
            dw = static_cast<int>(dst.w), dh = static_cast<int>(dst.h);
  if (dw <= 0 || dh <= 0 || e.w <= 0 || e.h <= 0) return true;
  int l = std::max(dx, 0), t = std::max(dy, 0), r = std::min(dx + dw, targetW),
      b = std::min(dy + dh, targetH);
  if (clip) {
    l = std::max(l, clip->x);
    t = std::max(t, clip->y);
    r = std::min(r, clip->x + clip->w);
    b = std::min(b, clip->y + clip->h);
  }
  if (r <= l || b <= t) return true;  // nothing of it shows
  const int vw = r - l, vh = b - t;
  if (!scratch_ || scratchW_ != targetW || scratchH_ != targetH) {
    dropScratch();
    scratch_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 targetW, targetH);
    if (!scratch_) return false;
    scratchW_ = targetW;
    scratchH_ = targetH;
    SDL_SetTextureBlendMode(scratch_, SDL_BLENDMODE_BLEND);
  }
  // On the software renderer a streaming texture's lock is its own pixels: the preview is read
  // there. Each shown pixel takes the preview's pixel its centre falls in.
  void* from = nullptr;
  void* to = nullptr;
  int fromPitch = 0, toPitch = 0;
  if (SDL_LockTexture(e.tex, nullptr, &from, &fromPitch) != 0) return false;
  SDL_UnlockTexture(e.tex);  // nothing written: the pixels stay as they are
  SDL_Rect part{0, 0, vw, vh};
  if (SDL_LockTexture(scratch_, &part, &to, &toPitch) != 0) return false;
  std::vector<int> cols(static_cast<std::size_t>(vw));
  for (int x = 0; x < vw; ++x)
    cols[static_cast<std::size_t>(x)] =
        std::min(e.w - 1, static_cast<int>((static_cast<double>(l + x - dx) + 0.5) * e.w / dw));
  for (int y = 0; y < vh; ++y) {
    const int sy =
        std::min(e.h - 1, static_cast<int>((static_cast<double>(t + y - dy) + 0.5) * e.h / dh));
    const auto* src = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(from) + static_cast<std::size_t>(sy) * fromPitch);
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(to) +
                                                 static_cast<std::size_t>(y) * toPitch);
    for (int x = 0; x < vw; ++x) row[x] = src[cols[static_cast<std::size_t>(x)]];
  }
  SDL_UnlockTexture(scratch_);
  SDL_SetTextureAlphaMod(scratch_, alpha);
  const SDL_Rect at{l, t, vw, vh};
  return SDL_RenderCopy(sdl_, scratch_, &part, &at) == 0;
}

void Renderer::dropScratch() {
  if (scratch_) SDL_DestroyTexture(scratch_);
  scratch_ = nullptr;
  scratchW_ = scratchH_ = 0;
}

// Each bar beside the design area shows the area's outermost pixels drawn out across it, smoothed
// along the edge (about a tenth of it to a cell, blended between cells) and dimmed: the scene
// seems to go on, out of focus.
void Renderer::fillBars(const Rect& area) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  const int ax = std::clamp(static_cast<int>(std::ceil(area.x)), 0, w),
            ay = std::clamp(static_cast<int>(std::ceil(area.y)), 0, h);
  const int ar = std::clamp(static_cast<int>(std::floor(area.x + area.w)), 0, w);
  const int ab = std::clamp(static_cast<int>(std::floor(area.y + area.h)), 0, h);
  if (ar - ax < 4 || ab - ay < 4) return;
  constexpr int kStrip = 6;
  struct Bar {
    SDL_Rect from, to;
    bool across;  // the strip runs down (a bar left or right of the area)
  };
  std::vector<Bar> bars;
  if (ax > 0) bars.push_back({{ax, ay, kStrip, ab - ay}, {0, ay, ax, ab - ay}, true});
  if (ar < w) bars.push_back({{ar - kStrip, ay, kStrip, ab - ay}, {ar, ay, w - ar, ab - ay}, true});
  if (ay > 0) bars.push_back({{ax, ay, ar - ax, kStrip}, {0, 0, w, ay}, false});
  if (ab < h) bars.push_back({{ax, ab - kStrip, ar - ax, kStrip}, {0, ab, w, h - ab}, false});
  for (const Bar& b : bars) {
    std::vector<std::uint32_t> px(static_cast<size_t>(b.from.w) * static_cast<size_t>(b.from.h));
    if (SDL_RenderReadPixels(sdl_, &b.from, SDL_PIXELFORMAT_ARGB8888, px.data(), b.from.w * 4) != 0)
      continue;
    const int length = b.across ? b.from.h : b.from.w;
    const int cells = std::clamp(length / 64, 2, 12);
    std::vector<std::uint32_t> line(static_cast<size_t>(cells));
    for (int c = 0; c < cells; ++c) {
      unsigned long sum[3] = {0, 0, 0}, n = 0;
      for (int i = c * length / cells; i < (c + 1) * length / cells; ++i)
        for (int k = 0; k < kStrip; ++k) {
          std::uint32_t v = b.across ? px[static_cast<size_t>(i * b.from.w + k)]
                                     : px[static_cast<size_t>(k * b.from.w + i)];
          sum[0] += (v >> 16) & 255;
          sum[1] += (v >> 8) & 255;
          sum[2] += v & 255;
          ++n;
        }
      if (n == 0) n = 1;
      line[static_cast<size_t>(c)] = 0xff000000u | static_cast<std::uint32_t>(sum[0] / n) << 16 |
                                     static_cast<std::uint32_t>(sum[1] / n) << 8 |
                                     static_cast<std::uint32_t>(sum[2] / n);
    }
    SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       b.across ? 1 : cells, b.across ? cells : 1);
    if (!t) continue;
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    SDL_UpdateTexture(t, nullptr, line.data(), (b.across ? 1 : cells) * 4);
    SDL_RenderCopy(sdl_, t, nullptr, &b.to);
    SDL_DestroyTexture(t);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 110);
    SDL_RenderFillRect(sdl_, &b.to);
  }
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
}

bool Renderer::savePng(const std::string& path, int w, int h) {
  // The picture is encoded in memory, then written with every write checked: a full disk or a
  // path that cannot be written is a failure (the reason in SDL_GetError), never a silent stub.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return false;
  std::string png;
  bool ok = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ABGR8888, s->pixels, s->pitch) == 0;
  if (ok) {
    SDL_RWops* mem = SDL_AllocRW();
    ok = mem != nullptr;
    if (ok) {
      mem->type = SDL_RWOPS_UNKNOWN;
      mem->hidden.unknown.data1 = &png;
      mem->size = [](SDL_RWops*) -> Sint64 { return -1; };
      mem->seek = [](SDL_RWops*, Sint64, int) -> Sint64 {
        return SDL_SetError("no seeking while encoding");
      };
      mem->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
      mem->write = [](SDL_RWops* rw, const void* p, size_t size, size_t n) -> size_t {
        static_cast<std::string*>(rw->hidden.unknown.data1)
            ->append(static_cast<const char*>(p), size * n);
        return n;
      };
      mem->close = [](SDL_RWops* rw) -> int {
        SDL_FreeRW(rw);
        return 0;
      };
      ok = IMG_SavePNG_RW(s, mem, 1) == 0;
    }
  }
  SDL_FreeSurface(s);
  if (!ok) return false;
  if (std::string err = writeWhole(path, {png}); !err.empty()) {
    SDL_SetError("%s", err.c_str());
    return false;
  }
  return true;
}

}  // namespace he
