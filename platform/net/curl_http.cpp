// The real HTTP service: libcurl's multi interface, moved on by poll() from the main loop.
//
// One multi handle owns every transfer. get() adds an easy handle at once; poll() runs
// curl_multi_perform (which never waits) and hands out what curl_multi_info_read reports as done.
// Finished transfers are first taken out of curl and out of our table, and only then are their
// callbacks run, so a callback may start or cancel requests freely — even cancel another request
// that ended in the same poll: its callback then does not run.
#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace he {
namespace {

constexpr std::size_t kMaxBodyBytes = 8u * 1024u * 1024u;
constexpr long kMaxRedirects = 5;
constexpr const char* kUserAgent = "house-escape/1.0";
constexpr const char* kProtocols = "http,https";

// curl_global_init is not thread-safe on every build; a function-local static runs it once.
CURLcode initCurlOnce() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  return code;
}

struct Transfer {
  HttpService::RequestId id = 0;
  HttpService::Done done;
  CURL* easy = nullptr;
  bool added = false;  // easy is in the multi handle
  std::string body;
  std::size_t maxBytes = kMaxBodyBytes;
  bool tooBig = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

HttpResult failure(std::string why) {
  HttpResult result;
  result.error = std::move(why);
  return result;
}

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (transfer->body.size() + bytes > transfer->maxBytes) {
    transfer->tooBig = true;
    return 0;  // anything short of `bytes` makes curl end the transfer with CURLE_WRITE_ERROR
  }
  transfer->body.append(data, bytes);
  return bytes;
}

HttpResult resultOf(Transfer& transfer, CURLcode code) {
  HttpResult result;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &result.status);
  if (transfer.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
    result.error = "response body larger than " + std::to_string(transfer.maxBytes) + " bytes";
  } else if (code != CURLE_OK) {
    result.error = transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : curl_easy_strerror(code);
  } else if (result.status < 200 || result.status > 299) {
    result.error = "HTTP status " + std::to_string(result.status);
    result.body = std::move(transfer.body);  // an error page may still say something useful
  } else {
    result.ok = true;
    result.body = std::move(transfer.body);
  }
  return result;
}

class CurlHttp final : public HttpService {
 public:
  explicit CurlHttp(HttpTimeouts timeouts) : timeouts_(timeouts) {
    if (initCurlOnce() == CURLE_OK) multi_ = curl_multi_init();
  }

  ~CurlHttp() override {
    for (auto& [id, transfer] : transfers_) release(*transfer);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
  }

  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  RequestId get(const std::string& url, Done done) override { return getCapped(url, kMaxBodyBytes, std::move(done)); }

  RequestId getCapped(const std::string& url, std::size_t maxBytes, Done done) override {
    const RequestId id = nextId_++;
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->maxBytes = std::min(maxBytes, kMaxBodyBytes);
    transfer->done = std::move(done);
    if (std::string why = start(*transfer, url); !why.empty()) {
      // Still ends from poll(), like every other request.
      release(*transfer);
      ready_.push_back({id, std::move(transfer->done), failure(std::move(why))});
      return id;
    }
    transfers_.emplace(id, std::move(transfer));
    return id;
  }

  void cancel(RequestId id) override {
    if (auto it = transfers_.find(id); it != transfers_.end()) {
      release(*it->second);
      transfers_.erase(it);
      return;
    }
    for (Ready& ready : ready_) {
      if (ready.id == id) ready.done = nullptr;
    }
  }

  void poll() override {
    collectFinished();
    deliver();
  }

  bool busy() const override {
    return !transfers_.empty() ||
           std::any_of(ready_.begin(), ready_.end(), [](const Ready& r) { return bool(r.done); });
  }

 private:
  struct Ready {
    RequestId id;
    Done done;  // empty once delivered or cancelled
    HttpResult result;
  };

  // Sets the transfer up and hands it to the multi handle; returns why not, or "".
  std::string start(Transfer& transfer, const std::string& url) {
    if (multi_ == nullptr) return "curl could not be initialised";
    transfer.easy = curl_easy_init();
    if (transfer.easy == nullptr) return "curl_easy_init failed";
    CURL* easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connectMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeouts_.totalMs);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    // Refuses early when the server announces a bigger body; writeBody catches the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
    if (CURLMcode code = curl_multi_add_handle(multi_, easy); code != CURLM_OK) {
      return curl_multi_strerror(code);
    }
    transfer.added = true;
    return "";
  }

  void release(Transfer& transfer) {
    if (transfer.easy == nullptr) return;
    if (transfer.added) curl_multi_remove_handle(multi_, transfer.easy);
    curl_easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
    transfer.added = false;
  }

  // Moves the transfers on and takes the finished ones out of curl and out of transfers_.
  void collectFinished() {
    if (transfers_.empty()) return;
    int running = 0;
    if (CURLMcode code = curl_multi_perform(multi_, &running); code != CURLM_OK) {
      failAll(curl_multi_strerror(code));  // the multi handle is broken: nothing would ever end
      return;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* user = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
      auto* transfer = static_cast<Transfer*>(user);
      auto it = transfers_.find(transfer->id);
      assert(it != transfers_.end() && it->second.get() == transfer);
      HttpResult result = resultOf(*transfer, message->data.result);
      ready_.push_back({transfer->id, std::move(transfer->done), std::move(result)});
      release(*transfer);
      transfers_.erase(it);
    }
  }

  void failAll(const std::string& why) {
    for (auto& [id, transfer] : transfers_) {
      release(*transfer);
      ready_.push_back({id, std::move(transfer->done), failure(why)});
    }
    transfers_.clear();
  }

  // Runs the callbacks of ready_. A callback may call get(), cancel() or even poll(); a nested
  // poll() only collects, and the outer loop delivers what it added.
  void deliver() {
    if (delivering_) return;
    delivering_ = true;
    struct Reset {
      CurlHttp& self;
      ~Reset() {
        self.ready_.clear();
        self.delivering_ = false;
      }
    } reset{*this};
    for (std::size_t i = 0; i < ready_.size(); ++i) {
      Done done = std::move(ready_[i].done);
      ready_[i].done = nullptr;
      if (!done) continue;
      const HttpResult result = std::move(ready_[i].result);
      done(result);
    }
  }

  HttpTimeouts timeouts_;
  CURLM* multi_ = nullptr;
  RequestId nextId_ = 1;
  std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers_;
  std::vector<Ready> ready_;
  bool delivering_ = false;
};

}  // namespace

std::unique_ptr<HttpService> makeCurlHttp(HttpTimeouts timeouts) {
  return std::make_unique<CurlHttp>(timeouts);
}

}  // namespace he
