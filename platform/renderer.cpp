#include "renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "clip.h"
#include "stage.h"
#include "svg.h"
#include "text_field.h"
#include "text_raster.h"

namespace he {
namespace {

constexpr std::size_t kCacheBudget = 256u << 20;

// Blurs the alpha of `src` into a glow of one colour, padded by the blur radius.
Raster glowOf(const Raster& src, const Glow& g, int rx, int ry) {
  Raster out;
  out.width = src.width + 2 * rx;
  out.height = src.height + 2 * ry;
  std::vector<float> a(static_cast<size_t>(out.width) * out.height, 0.f), tmp(a.size());
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x)
      a[(y + ry) * out.width + x + rx] = src.rgba[(static_cast<size_t>(y) * src.width + x) * 4 + 3] / 255.f;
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
      for (int y = -hy; y <= hy; ++y) sum += (y >= 0 && y < out.height) ? tmp[y * out.width + x] : 0;
      for (int y = 0; y < out.height; ++y) {
        a[y * out.width + x] = sum / (2 * hy + 1);
        int add = y + hy + 1, sub = y - hy;
        if (add < out.height) sum += tmp[add * out.width + x];
        if (sub >= 0) sum -= tmp[sub * out.width + x];
      }
    }
  }
  out.rgba.resize(a.size() * 4);
  auto r = static_cast<std::uint8_t>((g.color >> 16) & 255), gg = static_cast<std::uint8_t>((g.color >> 8) & 255),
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

// The size in pixels a drawing is shown at under `t`, and its cache key.
struct Shown {
  int pw, ph;
  std::string key;
};
static Shown shown(const Drawing& d, const Transform& t) {
  int pw = std::max(1, static_cast<int>(std::ceil(d.bounds().w * t.scaleXLength() - 0.01)));
  int ph = std::max(1, static_cast<int>(std::ceil(d.bounds().h * t.scaleYLength() - 0.01)));
  char buf[64];
  std::snprintf(buf, sizeof buf, "d%llu:%dx%d", static_cast<unsigned long long>(d.id()), pw, ph);
  return {pw, ph, buf};
}

Renderer::Renderer(SDL_Renderer* r) : sdl_(r) {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  pool_ = std::make_unique<RasterPool>(std::clamp(cores - 1, 1, 3));
}

Renderer::~Renderer() {
  pool_.reset();
  for (auto& [k, e] : cache_) SDL_DestroyTexture(e.tex);
}

void Renderer::absorbPrepared() {
  for (auto& [key, raster] : pool_->takeFinished())
    if (!cache_.count(key)) upload(key, raster);
}

void Renderer::prefetch(const SymbolDef& s, int frame, const Transform& t, int depth) {
  if (depth > 8) return;
  for (const auto& layer : s.layers) {
    const KeyDef* k = layer.keyAt(frame);
    if (!k) continue;
    for (const auto& e : k->elements) {
      if (!e.visible || e.at.alpha <= 0) continue;
      Transform et = t * Transform::of(e.at.x, e.at.y, e.at.scaleX, e.at.scaleY, e.at.rotation);
      if (e.kind == ElementDef::Kind::Draw) {
        Shown sh = shown(*e.drawing, et);
        if (!cache_.count(sh.key)) pool_->request(e.drawing, sh.pw, sh.ph, sh.key);
      } else if (e.kind == ElementDef::Kind::Place && e.symbol) {
        prefetch(*e.symbol, 1, et, depth + 1);
      }
    }
  }
}

Renderer::Entry* Renderer::cached(const std::string& key) {
  auto it = cache_.find(key);
  if (it == cache_.end()) return nullptr;
  it->second.used = frame_;
  return &it->second;
}

Renderer::Entry* Renderer::upload(const std::string& key, const Raster& r) {
  SDL_Texture* tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, r.width, r.height);
  if (!tex) return nullptr;
  SDL_UpdateTexture(tex, nullptr, r.rgba.data(), r.width * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  Entry e{tex, r.width, r.height, r.rgba.size(), frame_};
  bytes_ += e.bytes;
  auto [it, ok] = cache_.insert_or_assign(key, e);
  return &it->second;
}

void Renderer::trim() {
  if (bytes_ <= kCacheBudget) return;
  std::vector<std::pair<std::uint64_t, std::string>> order;
  for (auto& [k, e] : cache_)
    if (e.used < frame_) order.emplace_back(e.used, k);
  std::sort(order.begin(), order.end());
  for (auto& [used, k] : order) {
    if (bytes_ <= kCacheBudget * 3 / 4) break;
    auto it = cache_.find(k);
    bytes_ -= it->second.bytes;
    SDL_DestroyTexture(it->second.tex);
    cache_.erase(it);
  }
}

void Renderer::pushClip(double x, double y, double w, double h) {
  ClipRect r{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)),
             static_cast<int>(std::ceil(x + w)) - static_cast<int>(std::floor(x)),
             static_cast<int>(std::ceil(y + h)) - static_cast<int>(std::floor(y)), true};
  if (!clips_.empty() && clips_.back().on) {
    const ClipRect& o = clips_.back();
    int l = std::max(r.x, o.x), t = std::max(r.y, o.y);
    int rr = std::min(r.x + r.w, o.x + o.w), b = std::min(r.y + r.h, o.y + o.h);
    r = {l, t, std::max(0, rr - l), std::max(0, b - t), true};
  }
  clips_.push_back(r);
  SDL_Rect sr{r.x, r.y, std::max(1, r.w), std::max(1, r.h)};
  if (r.w == 0 || r.h == 0) sr = {-10, -10, 1, 1};
  SDL_RenderSetClipRect(sdl_, &sr);
}

void Renderer::popClip() {
  clips_.pop_back();
  if (clips_.empty() || !clips_.back().on) {
    SDL_RenderSetClipRect(sdl_, nullptr);
  } else {
    const ClipRect& r = clips_.back();
    SDL_Rect sr{r.x, r.y, std::max(1, r.w), std::max(1, r.h)};
    if (r.w == 0 || r.h == 0) sr = {-10, -10, 1, 1};
    SDL_RenderSetClipRect(sdl_, &sr);
  }
}

void Renderer::draw(Stage& stage) {
  stage_ = &stage;
  ++frame_;
  ++renders_;
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_RenderClear(sdl_);
  clips_.clear();
  absorbPrepared();
  if (stage.root_) drawClip(*stage.root_, Transform{}, 1.0, false, nullptr);
  drawClip(*stage.overlay_, Transform{}, 1.0, false, nullptr);
  // What the game expects to show next is drawn in the background, after this frame.
  for (const auto& p : stage.takePrefetches())
    if (auto c = p.clip.lock(); c && c->onStage() && c->symbol())
      prefetch(*c->symbol(), p.frame, c->globalTransform(), 0);
  trim();
}

void Renderer::drawClip(Clip& c, const Transform& parent, double alpha, bool glowPass, const void* glowPtr) {
  if (!c.visible_ || c.alpha_ <= 0) return;
  alpha *= c.alpha_;
  Transform t = parent * c.localTransform();
  int clipped = 0;  // masks pushed for this clip; each intersects the ones outside it
  if (c.mask_) {
    Rect m = parent.applyBounds(*c.mask_);
    pushClip(m.x, m.y, m.w, m.h);
    ++clipped;
  }
  if (c.symbol_ && c.symbol_->mask) {
    Rect m = t.applyBounds(*c.symbol_->mask);
    pushClip(m.x, m.y, m.w, m.h);
    ++clipped;
  }

  // Drawn size and angle of the clip's own coordinate axes on the stage.
  double sx = t.scaleXLength(), sy = t.scaleYLength();
  bool flip = t.det() < 0;
  double angle = std::atan2(flip ? -t.b : t.b, flip ? -t.a : t.a) * 180.0 / M_PI;
  if (std::abs(angle) < 1e-6) angle = 0;

  auto blit = [&](Entry* e, Rect localBox, double pad) {
    if (!e) return;
    Point o = t.apply({flip ? localBox.right() + pad / sx : localBox.x - pad / sx, localBox.y - pad / sy});
    SDL_FRect dst{static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(e->w), static_cast<float>(e->h)};
    SDL_FPoint centre{0, 0};
    SDL_SetTextureAlphaMod(e->tex, static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
    if (angle == 0 && !flip) SDL_RenderCopyF(sdl_, e->tex, nullptr, &dst);
    else SDL_RenderCopyExF(sdl_, e->tex, nullptr, &dst, angle, &centre, flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
  };

  const Glow* glow = glowPtr ? static_cast<const Glow*>(glowPtr) : nullptr;
  switch (c.kind_) {
    case Clip::Kind::Shape: {
      const Drawing& d = *c.drawing_;
      Shown sh = shown(d, t);
      const int pw = sh.pw, ph = sh.ph;
      const std::string& key = sh.key;
      char buf[96];
      if (glowPass && glow) {
        int rx = std::max(1, static_cast<int>(std::lround(glow->blurX * sx))),
            ry = std::max(1, static_cast<int>(std::lround(glow->blurY * sy)));
        std::snprintf(buf, sizeof buf, "%s:g%x:%d:%d:%g:%g", key.c_str(), glow->color, rx, ry, glow->strength, glow->alpha);
        std::string gk = buf;
        Entry* e = cached(gk);
        if (!e) e = upload(gk, glowOf(d.rasterisePixels(pw, ph), *glow, rx, ry));
        Point o = t.apply({d.bounds().x, d.bounds().y});
        if (e) {
          SDL_FRect dst{static_cast<float>(o.x - rx), static_cast<float>(o.y - ry), static_cast<float>(e->w),
                        static_cast<float>(e->h)};
          SDL_SetTextureAlphaMod(e->tex, static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
          SDL_RenderCopyF(sdl_, e->tex, nullptr, &dst);
        }
      } else if (!glowPass) {
        Entry* e = cached(key);
        if (!e) {
          auto ready = pool_->take(key);
          e = upload(key, ready ? *ready : d.rasterisePixels(pw, ph));
        }
        blit(e, d.bounds(), 0);
      }
      break;
    }
    case Clip::Kind::Text: {
      if (glowPass) break;
      const TextField& tf = *c.text_;
      bool caret = stage_->focus() == &c;
      const TextDef& f = tf.format();
      int pw = std::max(1, static_cast<int>(std::ceil(f.width * sx))), ph = std::max(1, static_cast<int>(std::ceil(f.height * sy)));
      std::string key = "t" + f.font + ":" + std::to_string(f.size) + ":" + std::to_string(f.align) + (f.bold ? "b" : "") +
                        ":" + std::to_string(f.width) + ":" + std::to_string(pw) + "x" +
                        std::to_string(ph) + ":" + std::to_string(f.color) + (caret ? ":c:" : ":") + tf.text();
      Entry* e = cached(key);
      if (!e) e = upload(key, rasteriseText(f, tf.text(), pw / f.width, ph / f.height, caret));
      blit(e, {0, 0, f.width, f.height}, 0);
      break;
    }
    case Clip::Kind::Movie: {
      if (c.glow_ && !glowPass) {
        Glow g = *c.glow_;
        for (auto& ch : c.children_) drawClip(*ch, t, alpha, true, &g);
      }
      for (auto& ch : c.children_) drawClip(*ch, t, alpha, glowPass, glowPtr);
      break;
    }
  }
  while (clipped-- > 0) popClip();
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
      mem->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return SDL_SetError("no seeking while encoding"); };
      mem->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
      mem->write = [](SDL_RWops* rw, const void* p, size_t size, size_t n) -> size_t {
        static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(p), size * n);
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
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    SDL_SetError("%s", std::strerror(errno));
    return false;
  }
  ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  int err = ok ? 0 : errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) SDL_SetError("%s", std::strerror(err));
  return ok;
}

}  // namespace he
