// libcurl, SDL2_mixer, SDL2_image and ALSA are opened when first used, not when the game starts:
// together they are about a third of the libraries the loader would map before main, and the
// first frame needs none of them. The game is built against their headers as usual; the
// functions it calls are defined here and forward to the library, opened by its soname on the
// first call. A library that is not installed fails the way a call to it fails (no HTTP, no
// sound, no PNG), with one line on stderr.
#define CURL_DISABLE_TYPECHECK
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <type_traits>

#include "lazy_libraries.h"

#if __has_include(<alsa/asoundlib.h>)
#include <alsa/asoundlib.h>
// The alsa object and its forwarder below exist only where this is defined.
#define HE_HAVE_ALSA 1
#ifndef HE_SONAME_ALSA
#define HE_SONAME_ALSA "libasound.so.2"
#endif
#endif

namespace he {
namespace {

// The handle is written once, inside call_once, so a thread that has returned from open() reads it
// without a lock. Nothing closes it, because the function pointers taken from it are kept until
// the process ends.
struct LazyLibrary {
  const char* soname;
  bool optional;  // its absence goes unmentioned
  std::once_flag once{};
  void* handle = nullptr;

  // Threads that arrive during the first call wait for it to finish. A failure is kept as a null
  // handle and not tried again, so the message appears at most once a library.
  void* open() {
    std::call_once(once, [this] {
      // RTLD_NOW makes an unresolved function fail here, where it is reported, rather than end the
      // process at a later call.
      handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
      if (!handle && !optional) std::fprintf(stderr, "house-escape: cannot open %s: %s\n", soname, dlerror());
    });
    return handle;
  }
};

LazyLibrary curl{HE_SONAME_CURL, false};
LazyLibrary mixer{HE_SONAME_MIXER, false};
LazyLibrary image{HE_SONAME_IMAGE, false};
#ifdef HE_HAVE_ALSA
LazyLibrary alsa{HE_SONAME_ALSA, true};
#endif

// Null means either that the library did not open or that it lacks the function, so a forwarder
// needs one test for both. dlsym on a handle searches that library and its dependencies, not the
// program, so it finds the real function and not the forwarder of the same name. The cast is
// unchecked: F has to match the library's signature.
template <class F>
F* resolve(LazyLibrary& lib, const char* name) {
  void* h = lib.open();
  return h ? reinterpret_cast<F*>(dlsym(h, name)) : nullptr;
}

}  // namespace

// Looks up no functions; each forwarder still does that at its first call. A Mix_ call made
// meanwhile on another thread waits in open() for the same dlopen.
void openLibrariesAhead(LazyLibraries which) {
  if (which == LazyLibraries::Sound) mixer.open();
}

}  // namespace he

// The real function of this name in `lib`, looked up once.
#define HE_REAL(lib, name) static auto* const real = he::resolve<std::remove_pointer_t<decltype(&(name))>>(he::lib, #name)

extern "C" {

// ------------------------------------------------------------------ libcurl

CURLcode curl_global_init(long flags) {
  // real is a static of this function, so the lookup runs once even when threads race to it, and a
  // null result is kept as well.
  HE_REAL(curl, curl_global_init);
  return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  HE_REAL(curl, curl_easy_init);
  return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* h) {
  HE_REAL(curl, curl_easy_cleanup);
  if (real) real(h);
}

// The one argument after the option has the type the option's number range says (as curl reads it).
CURLcode(curl_easy_setopt)(CURL* h, CURLoption option, ...) {
  HE_REAL(curl, curl_easy_setopt);
  if (!real) return CURLE_FAILED_INIT;
  using AnyFunction = void (*)();
  va_list ap;
  va_start(ap, option);
  CURLcode code;
  // The tests go upwards through the ranges, so each needs only its upper bound: CURLOPT_URL is
  // 10002, not below 10000 but below 20000, and is read as a pointer. Reading another type than
  // the caller passed is undefined, which is why a long option is given 1L and not 1.
  if (option < CURLOPTTYPE_OBJECTPOINT) code = real(h, option, va_arg(ap, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT) code = real(h, option, va_arg(ap, void*));
  else if (option < CURLOPTTYPE_OFF_T) code = real(h, option, va_arg(ap, AnyFunction));
  else if (option < CURLOPTTYPE_BLOB) code = real(h, option, va_arg(ap, curl_off_t));
  else code = real(h, option, va_arg(ap, void*));
  va_end(ap);
  return code;
}

// An info's argument is a pointer to where the answer goes, so one void* read is enough: CurlHttp
// passes &result.status for the response code and &user for the private pointer. Without the
// library that variable keeps its old value.
CURLcode(curl_easy_getinfo)(CURL* h, CURLINFO info, ...) {
  HE_REAL(curl, curl_easy_getinfo);
  if (!real) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, info);
  CURLcode code = real(h, info, va_arg(ap, void*));
  va_end(ap);
  return code;
}

const char* curl_easy_strerror(CURLcode code) {
  HE_REAL(curl, curl_easy_strerror);
  return real ? real(code) : "libcurl is not installed";
}

CURLM* curl_multi_init() {
  HE_REAL(curl, curl_multi_init);
  return real ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* m) {
  HE_REAL(curl, curl_multi_cleanup);
  return real ? real(m) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* m, CURL* h) {
  HE_REAL(curl, curl_multi_add_handle);
  return real ? real(m, h) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* m, CURL* h) {
  HE_REAL(curl, curl_multi_remove_handle);
  return real ? real(m, h) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* m, int* running) {
  HE_REAL(curl, curl_multi_perform);
  // Written before the call so that the count is 0, not left unset, when there is no library.
  if (running) *running = 0;
  return real ? real(m, running) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* m, int* left) {
  HE_REAL(curl, curl_multi_info_read);
  if (left) *left = 0;
  return real ? real(m, left) : nullptr;
}

CURLMcode curl_multi_poll(CURLM* m, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms, int* ret) {
  HE_REAL(curl, curl_multi_poll);
  if (ret) *ret = 0;
  // Without the library this returns at once instead of sleeping. CurlHttp::run() does not spin on
  // it, because it returns before its loop when curl_multi_init gave null.
  return real ? real(m, extra_fds, extra_nfds, timeout_ms, ret) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* m) {
  HE_REAL(curl, curl_multi_wakeup);
  return real ? real(m) : CURLM_BAD_HANDLE;
}

const char* curl_multi_strerror(CURLMcode code) {
  HE_REAL(curl, curl_multi_strerror);
  return real ? real(code) : "libcurl is not installed";
}

// ------------------------------------------------------------------ SDL2_mixer

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
  HE_REAL(mixer, Mix_OpenAudio);
  // SDL_SetError returns -1, which is also how Mix_OpenAudio reports failure.
  if (!real) return SDL_SetError("SDL2_mixer is not installed");
  return real(frequency, format, channels, chunksize);
}

int Mix_QuerySpec(int* frequency, Uint16* format, int* channels) {
  HE_REAL(mixer, Mix_QuerySpec);
  return real ? real(frequency, format, channels) : 0;
}

void Mix_CloseAudio() {
  HE_REAL(mixer, Mix_CloseAudio);
  if (real) real();
}

void Mix_Quit() {
  HE_REAL(mixer, Mix_Quit);
  if (real) real();
}

int Mix_AllocateChannels(int n) {
  HE_REAL(mixer, Mix_AllocateChannels);
  return real ? real(n) : 0;
}

Mix_Chunk* Mix_LoadWAV(const char* file) {
  HE_REAL(mixer, Mix_LoadWAV);
  if (!real) {
    SDL_SetError("SDL2_mixer is not installed");
    return nullptr;
  }
  return real(file);
}

void Mix_FreeChunk(Mix_Chunk* chunk) {
  HE_REAL(mixer, Mix_FreeChunk);
  if (real) real(chunk);
}

int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
  HE_REAL(mixer, Mix_PlayChannel);
  // -1 is the mixer's failure value; 0 would name a real channel.
  return real ? real(channel, chunk, loops) : -1;
}

int Mix_HaltChannel(int channel) {
  HE_REAL(mixer, Mix_HaltChannel);
  return real ? real(channel) : 0;
}

int Mix_Playing(int channel) {
  HE_REAL(mixer, Mix_Playing);
  return real ? real(channel) : 0;
}

int Mix_Volume(int channel, int volume) {
  HE_REAL(mixer, Mix_Volume);
  return real ? real(channel, volume) : 0;
}

// ------------------------------------------------------------------ SDL2_image

int IMG_SavePNG(SDL_Surface* surface, const char* file) {
  HE_REAL(image, IMG_SavePNG);
  if (!real) return SDL_SetError("SDL2_image is not installed");
  return real(surface, file);
}

int IMG_SavePNG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst) {
  HE_REAL(image, IMG_SavePNG_RW);
  if (!real) {
    // A non-zero freedst hands the stream over even when saving fails, so it is closed here too or
    // it would leak. Closing comes before SDL_SetError so that an error from the close cannot
    // replace the message.
    if (freedst && dst) SDL_RWclose(dst);
    return SDL_SetError("SDL2_image is not installed");
  }
  return real(surface, dst, freedst);
}

int IMG_SaveJPG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst, int quality) {
  HE_REAL(image, IMG_SaveJPG_RW);
  if (!real) {
    if (freedst && dst) SDL_RWclose(dst);
    return SDL_SetError("SDL2_image is not installed");
  }
  return real(surface, dst, freedst, quality);
}

SDL_Surface* IMG_LoadTyped_RW(SDL_RWops* src, int freesrc, const char* type) {
  HE_REAL(image, IMG_LoadTyped_RW);
  if (!real) {
    if (freesrc && src) SDL_RWclose(src);
    SDL_SetError("SDL2_image is not installed");
    return nullptr;
  }
  return real(src, freesrc, type);
}

// ------------------------------------------------------------------ ALSA

#ifdef HE_HAVE_ALSA
int snd_lib_error_set_handler(snd_lib_error_handler_t handler) {
  // 0 reads as success: without ALSA there are no messages to handle.
  HE_REAL(alsa, snd_lib_error_set_handler);
  return real ? real(handler) : 0;
}
#endif

}  // extern "C"
