// Opens addresses in the system browser. Only web addresses are opened: an address that comes
// from a feed must not be able to open a local file or start another program.
#include <SDL.h>

#include <cstdio>

#include "../services.h"

namespace he {
namespace {

class SystemUrlOpener final : public UrlOpener {
 public:
  void open(const std::string& url) override {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
      std::fprintf(stderr, "house-escape: not opening a non-web address\n");
      return;
    }
    if (SDL_OpenURL(url.c_str()) != 0) std::fprintf(stderr, "house-escape: could not open the browser: %s\n", SDL_GetError());
  }
};

}  // namespace

std::unique_ptr<UrlOpener> makeSystemUrlOpener() { return std::make_unique<SystemUrlOpener>(); }

}  // namespace he
