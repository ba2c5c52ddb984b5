// Opens addresses in the system browser. Only web addresses are opened: an address that comes
// from a feed must not be able to open a local file or start another program.
#include <SDL.h>

#include <cctype>
#include <cstdio>

#include "../services.h"

namespace he {

bool webAddress(std::string_view url) {
  // The scheme is matched in any case ("HTTP://" is "http://"), the rest as it stands.
  auto startsWith = [&](std::string_view p) {
    if (url.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  const std::size_t rest = startsWith("http://") ? 7 : startsWith("https://") ? 8 : 0;
  if (rest == 0 || rest >= url.size()) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;  // no spaces or controls
  const char first = url[rest];
  return first != '/' && first != '?' && first != '#' && first != '@' && first != ':';
}

namespace {

class SystemUrlOpener final : public UrlOpener {
 public:
  void open(const std::string& url) override {
    if (!webAddress(url)) {
      std::fprintf(stderr, "house-escape: not opening a non-web address\n");
      return;
    }
    // The system looks its handler up by the scheme as written: it is given in lower case.
    std::string address = url;
    for (std::size_t i = 0; i < address.size() && address[i] != ':'; ++i)
      address[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(address[i])));
    if (SDL_OpenURL(address.c_str()) != 0)
      std::fprintf(stderr, "house-escape: could not open the browser: %s\n", SDL_GetError());
  }
};

}  // namespace

std::unique_ptr<UrlOpener> makeSystemUrlOpener() { return std::make_unique<SystemUrlOpener>(); }

}  // namespace he
