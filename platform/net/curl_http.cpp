// The real HTTP service: libcurl's multi interface on a thread of its own, so that the game's
// thread never runs a transfer, a name lookup or a TLS handshake.
//
// get() hands the request to the network thread and wakes it; the thread moves every transfer
// on (curl_multi_poll sleeps until a socket or a wake-up needs it) and puts each ended transfer's
// result on a list. poll(), on the game's thread, takes that list and runs the callbacks, which
// never leave the game's thread: a callback may start or cancel requests freely — even cancel
// another request that ended in the same poll: its callback then does not run.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/services.h"
#include "platform/wake.h"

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

// A transfer as the network thread knows it: no callback of the game in here.
struct Transfer {
  HttpService::RequestId id = 0;
  std::string url;
  std::size_t maxBytes = kMaxBodyBytes;
  CURL* easy = nullptr;
  bool added = false;  // easy is in the multi handle
  std::string body;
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
  // libcurl (and the TLS libraries it brings) is opened by the network thread, which the first
  // poll with a request waiting begins (or the constructor, `openNow`): a game that never goes
  // online pays nothing for it, and the game's thread never waits for it.
  CurlHttp(HttpTimeouts timeouts, bool openNow) : timeouts_(timeouts) {
    if (openNow) begin();
  }

  ~CurlHttp() override {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    if (CURLM* m = wakeable_.load()) curl_multi_wakeup(m);
    if (thread_.joinable()) thread_.join();
    for (auto& [id, transfer] : transfers_) release(*transfer);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
  }

  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  RequestId get(const std::string& url, Done done) override { return getCapped(url, kMaxBodyBytes, std::move(done)); }

  RequestId getCapped(const std::string& url, std::size_t maxBytes, Done done) override {
    const RequestId id = nextId_++;
    dones_.emplace(id, std::move(done));
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->url = url;
    transfer->maxBytes = std::min(maxBytes, kMaxBodyBytes);
    bool failed;
    {
      std::lock_guard lock(m_);
      failed = failed_;
      if (failed) ended_.push_back({id, failure(kNoCurl)});
      else incoming_.push_back(std::move(transfer));
    }
    if (failed) wakeMainLoop();
    else if (CURLM* m = wakeable_.load()) curl_multi_wakeup(m);
    return id;
  }

  void cancel(RequestId id) override {
    if (dones_.erase(id) == 0) return;  // unknown, delivered or cancelled already
    {
      std::lock_guard lock(m_);
      cancels_.push_back(id);
    }
    if (CURLM* m = wakeable_.load()) curl_multi_wakeup(m);
  }

  void poll() override {
    // The network thread, which opens libcurl, begins at the first poll with a request waiting:
    // a request made while the first frame is built (the probe at launch) does not hold it up.
    if (!started_ && !dones_.empty()) begin();
    std::vector<Ended> ended;
    {
      std::lock_guard lock(m_);
      ended.swap(ended_);
    }
    for (Ended& e : ended) ready_.push_back(std::move(e));
    deliver();
  }

  bool busy() const override { return !dones_.empty(); }

 private:
  struct Ended {
    RequestId id;
    HttpResult result;
  };

  void begin() {
    started_ = true;
    thread_ = std::thread([this] { run(); });
  }

  // ---- the network thread
  void run() {
    if (initCurlOnce() == CURLE_OK) multi_ = curl_multi_init();
    if (multi_ == nullptr) {
      std::lock_guard lock(m_);
      failed_ = true;
      for (auto& transfer : incoming_) ended_.push_back({transfer->id, failure(kNoCurl)});
      incoming_.clear();
      wakeMainLoop();
      return;
    }
    wakeable_.store(multi_);
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> incoming;
      std::vector<RequestId> cancels;
      {
        std::lock_guard lock(m_);
        if (stopping_) return;
        incoming.swap(incoming_);
        cancels.swap(cancels_);
      }
      for (auto& transfer : incoming) {
        const RequestId id = transfer->id;
        if (std::string why = start(*transfer); !why.empty()) {
          release(*transfer);
          std::lock_guard lock(m_);
          ended_.push_back({id, failure(std::move(why))});
          continue;
        }
        transfers_.emplace(id, std::move(transfer));
      }
      for (RequestId id : cancels) {
        if (auto it = transfers_.find(id); it != transfers_.end()) {
          release(*it->second);
          transfers_.erase(it);
        }
      }
      collectFinished();
      bool ended;
      {
        std::lock_guard lock(m_);
        ended = !ended_.empty();
      }
      if (ended) wakeMainLoop();  // the game's thread delivers them
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  // Sets the transfer up and hands it to the multi handle; returns why not, or "".
  std::string start(Transfer& transfer) {
    transfer.easy = curl_easy_init();
    if (transfer.easy == nullptr) return "curl_easy_init failed";
    CURL* easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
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
    if (CURLMcode code = curl_multi_add_handle(multi_, easy); code != CURLM_OK) return curl_multi_strerror(code);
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
      if (it == transfers_.end() || it->second.get() != transfer) continue;
      HttpResult result = resultOf(*transfer, message->data.result);
      {
        std::lock_guard lock(m_);
        ended_.push_back({transfer->id, std::move(result)});
      }
      release(*transfer);
      transfers_.erase(it);
    }
  }

  void failAll(const std::string& why) {
    std::lock_guard lock(m_);
    for (auto& [id, transfer] : transfers_) {
      release(*transfer);
      ended_.push_back({id, failure(why)});
    }
    transfers_.clear();
  }

  // ---- the game's thread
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
      auto it = dones_.find(ready_[i].id);
      if (it == dones_.end()) continue;  // cancelled
      Done done = std::move(it->second);
      dones_.erase(it);
      const HttpResult result = std::move(ready_[i].result);
      if (done) done(result);
    }
  }

  static constexpr const char* kNoCurl = "curl could not be initialised";
  HttpTimeouts timeouts_;
  CURLM* multi_ = nullptr;                  // the network thread's (and the destructor's, after it)
  std::atomic<CURLM*> wakeable_{nullptr};  // multi_ once made: how other threads wake that thread

  // The game's thread only.
  RequestId nextId_ = 1;
  std::unordered_map<RequestId, Done> dones_;  // requests not yet delivered nor cancelled
  std::vector<Ended> ready_;
  bool delivering_ = false;

  // Shared, under m_.
  std::mutex m_;
  bool stopping_ = false;
  bool failed_ = false;  // libcurl could not be opened: every request fails at once
  std::vector<std::unique_ptr<Transfer>> incoming_;
  std::vector<RequestId> cancels_;
  std::vector<Ended> ended_;

  // The network thread only (and the destructor, after it has stopped).
  std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers_;
  std::thread thread_;
  bool started_ = false;  // the game's thread: the network thread was started
};

}  // namespace

std::unique_ptr<HttpService> makeCurlHttp(HttpTimeouts timeouts, bool openNow) {
  return std::make_unique<CurlHttp>(timeouts, openNow);
}

}  // namespace he
