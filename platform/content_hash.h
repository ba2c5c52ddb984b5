// A 64-bit hash of bytes, eight at a time: what identifies a drawing's text or a whole pack in
// the caches kept between runs (picture_cache.h). Not for anything an attacker may choose to
// collide: a cache's contents are checked, not trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace he {

class ContentHash {
 public:
  ContentHash& add(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      mix(w);
    }
    std::uint64_t tail = 0;
    if (n > i) std::memcpy(&tail, p + i, n - i);
    mix(tail ^ (static_cast<std::uint64_t>(n - i) << 56));
    mix(n);  // so that "ab" then "c" differs from "a" then "bc"
    return *this;
  }
  ContentHash& add(std::string_view s) { return add(s.data(), s.size()); }
  ContentHash& add(std::uint64_t v) { return add(&v, sizeof v); }

  std::uint64_t value() const {
    std::uint64_t h = h_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
  }

  static std::uint64_t of(std::string_view s) { return ContentHash().add(s).value(); }

 private:
  void mix(std::uint64_t w) {
    w *= 0x87c37b91114253d5ULL;
    w = (w << 31) | (w >> 33);
    w *= 0x4cf5ad432745937fULL;
    h_ ^= w;
    h_ = ((h_ << 27) | (h_ >> 37)) * 5 + 0x52dce729;
  }
  std::uint64_t h_ = 0x9e3779b97f4a7c15ULL;
};

}  // namespace he
