// The curl HTTP service against a local server, and the scripted twin the other tests use.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/fake_http.h"
#include "platform/services.h"

namespace he {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMaxBody = 8u * 1024u * 1024u;

// What a request's callback saw.
struct Outcome {
  int calls = 0;
  HttpResult result;
};

HttpService::Done record(Outcome& outcome) {
  return [&outcome](const HttpResult& result) {
    ++outcome.calls;
    outcome.result = result;
  };
}

// Polls until `finished` holds, for at most 10 s; returns whether it holds.
bool pollUntil(HttpService& http, const std::function<bool()>& finished) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!finished() && std::chrono::steady_clock::now() < deadline) {
    http.poll();
    std::this_thread::sleep_for(5ms);
  }
  return finished();
}

// A few more polls, for callbacks that must not run (again).
void pollAWhile(HttpService& http) {
  for (int i = 0; i < 20; ++i) {
    http.poll();
    std::this_thread::sleep_for(5ms);
  }
}

// A cpp-httplib server on 127.0.0.1, on a port of its own, in its own thread.
class LocalServer {
 public:
  LocalServer() {
    server_.set_keep_alive_timeout(1);
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nothing here", "text/plain");
    });
    server_.Get("/user-agent", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("User-Agent"), "text/plain");
    });
    server_.Get("/redirect",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    server_.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content("arrived", "text/plain");
      } else {
        res.set_redirect("/hops/" + std::to_string(left - 1));
      }
    });
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
    });
    // No Content-Length: only counting the bytes as they come can catch a big one.
    server_.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t total = std::stoul(req.matches[1]);
      res.set_chunked_content_provider(
          "application/octet-stream", [total](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= total) {
              sink.done();
              return true;
            }
            const std::string chunk(std::min<std::size_t>(64 * 1024, total - offset), 'y');
            return sink.write(chunk.data(), chunk.size());
          });
    });
    // Answers only when the test ends (or after 10 s).
    server_.Get("/never", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, 10s, [this] { return stopping_; });
      res.set_content("too late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }

  ~LocalServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }

  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  int port() const { return port_; }
  bool running() const { return server_.is_running(); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
};

// A TCP port that is bound but not listening: connecting to it is refused at once, and no other
// program can take the port while the test runs.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (fd_ >= 0 && ::bind(fd_, generic, length) == 0 &&
        ::getsockname(fd_, generic, &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class CurlHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(server_.port(), 0) << "the local server did not bind";
    ASSERT_TRUE(server_.running()) << "the local server did not start";
  }

  // Runs one request to its end and checks what every request promises: the callback never runs
  // inside get(), the service is busy until it ran, and it runs exactly once.
  static Outcome fetch(HttpService& http, const std::string& url) {
    Outcome outcome;
    http.get(url, record(outcome));
    EXPECT_EQ(outcome.calls, 0) << "done ran inside get()";
    EXPECT_TRUE(http.busy());
    EXPECT_TRUE(pollUntil(http, [&] { return outcome.calls > 0; })) << url << " never ended";
    EXPECT_FALSE(http.busy());
    pollAWhile(http);
    EXPECT_EQ(outcome.calls, 1) << url;
    return outcome;
  }
  Outcome fetch(const std::string& url) { return fetch(*http_, url); }

  LocalServer server_;  // declared first: the service (and its open connections) goes first
  // Time-outs that a loaded machine cannot run into; the time-out test makes a service of its own.
  std::unique_ptr<HttpService> http_ = makeCurlHttp({.connectMs = 5000, .totalMs = 8000});
};

TEST_F(CurlHttpTest, AnswersFromTheServer) {
  constexpr std::size_t kAnyBody = std::string::npos;
  const struct {
    std::string path;
    bool ok;
    long status;
    std::string body;                 // compared unless bodySize is given
    std::size_t bodySize = kAnyBody;  // compared instead of the body
  } cases[] = {
      {"/ok", true, 200, "hello"},
      {"/missing", false, 404, "nothing here"},
      {"/user-agent", true, 200, "house-escape/1.0"},
      {"/redirect", true, 200, "hello"},
      {"/hops/5", true, 200, "arrived"},
      {"/hops/6", false, 302, ""},
      {"/to-file", false, 302, ""},
      {"/sized/" + std::to_string(kMaxBody), true, 200, "", kMaxBody},
      {"/sized/" + std::to_string(kMaxBody + 1), false, 200, "", 0},
      {"/chunked/" + std::to_string(kMaxBody), true, 200, "", kMaxBody},
      {"/chunked/" + std::to_string(kMaxBody + 1), false, 200, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome outcome = fetch(server_.url(c.path));
    EXPECT_EQ(outcome.result.ok, c.ok);
    EXPECT_EQ(outcome.result.status, c.status);
    if (c.bodySize == kAnyBody) {
      EXPECT_EQ(outcome.result.body, c.body);
    } else {
      EXPECT_EQ(outcome.result.body.size(), c.bodySize);
    }
    EXPECT_EQ(outcome.result.error.empty(), c.ok) << outcome.result.error;
  }
}

// Transfers run on the service's own thread; callbacks on the thread that polls.
TEST_F(CurlHttpTest, CallbacksRunOnThePollersThread) {
  Outcome outcome;
  std::thread::id calledOn;
  http_->get(server_.url("/sized/2000000"), [&](const HttpResult& r) {
    calledOn = std::this_thread::get_id();
    record(outcome)(r);
  });
  ASSERT_TRUE(pollUntil(*http_, [&] { return outcome.calls == 1; }));
  EXPECT_EQ(outcome.result.body.size(), 2000000u);
  EXPECT_EQ(calledOn, std::this_thread::get_id());
}

// A smaller cap per request stops a longer answer.
TEST_F(CurlHttpTest, ARequestMayHaveASmallerCap) {
  const struct {
    std::size_t cap, size;
    bool ok;
  } cases[] = {{1000, 1000, true}, {1000, 1001, false}, {kMaxBody * 2, kMaxBody + 1, false}};
  for (const auto& c : cases) {
    Outcome outcome;
    for (const char* kind : {"/sized/", "/chunked/"}) {
      outcome = {};
      http_->getCapped(server_.url(kind + std::to_string(c.size)), c.cap, record(outcome));
      ASSERT_TRUE(pollUntil(*http_, [&] { return outcome.calls == 1; }));
      EXPECT_EQ(outcome.result.ok, c.ok) << kind << c.size << " capped at " << c.cap;
    }
  }
}

TEST_F(CurlHttpTest, FailsWithoutAResponse) {
  RefusingPort refusing;
  ASSERT_GT(refusing.port(), 0);
  const std::string port = std::to_string(server_.port());
  const std::string urls[] = {
      "http://127.0.0.1:" + std::to_string(refusing.port()) + "/ok",  // refused
      "file:///etc/hostname",
      "ftp://127.0.0.1:" + port + "/ok",
      "http://",
      "not a url at all",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    const Outcome outcome = fetch(url);
    EXPECT_FALSE(outcome.result.ok);
    EXPECT_EQ(outcome.result.status, 0);
    EXPECT_TRUE(outcome.result.body.empty());
    EXPECT_FALSE(outcome.result.error.empty());
  }
}

TEST_F(CurlHttpTest, ServerThatNeverAnswersEndsInFailure) {
  const auto impatient = makeCurlHttp({.connectMs = 200, .totalMs = 300});
  const Outcome outcome = fetch(*impatient, server_.url("/never"));
  EXPECT_FALSE(outcome.result.ok);
  EXPECT_EQ(outcome.result.status, 0);
  EXPECT_TRUE(outcome.result.body.empty());
  EXPECT_FALSE(outcome.result.error.empty());
}

TEST_F(CurlHttpTest, CancelledRequestsNeverCallBack) {
  Outcome cancelled, alone, kept, later;
  const auto cancelledId = http_->get(server_.url("/ok"), record(cancelled));
  const auto keptId = http_->get(server_.url("/ok"), record(kept));
  http_->cancel(cancelledId);
  EXPECT_TRUE(http_->busy());
  ASSERT_TRUE(pollUntil(*http_, [&] { return kept.calls > 0; }));

  // Cancelling the only request in flight leaves nothing in flight.
  http_->cancel(http_->get(server_.url("/never"), record(alone)));
  EXPECT_FALSE(http_->busy());

  // Finished and unknown ids are ignored.
  http_->cancel(keptId);
  http_->cancel(cancelledId);
  http_->cancel(987654);
  http_->get(server_.url("/ok"), record(later));
  ASSERT_TRUE(pollUntil(*http_, [&] { return later.calls > 0; }));
  pollAWhile(*http_);
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(alone.calls, 0);
  EXPECT_EQ(kept.calls, 1);
  EXPECT_EQ(later.calls, 1);
  EXPECT_TRUE(later.result.ok);
}

TEST_F(CurlHttpTest, CallbacksMayCancelEachOther) {
  // Two requests that usually end in the same poll (it runs seldom here), each cancelling the
  // other: whichever is delivered first, the other must not be.
  int calls = 0;
  HttpService::RequestId first = 0, second = 0;
  first = http_->get(server_.url("/ok"), [&](const HttpResult&) {
    ++calls;
    http_->cancel(second);
  });
  second = http_->get(server_.url("/ok"), [&](const HttpResult&) {
    ++calls;
    http_->cancel(first);
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
    http_->poll();
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(http_->busy());
  pollAWhile(*http_);
  EXPECT_EQ(calls, 1);
}

TEST_F(CurlHttpTest, CallbackMayStartTheNextRequest) {
  Outcome next;
  bool insideGet = false;
  bool nextRanInsideGet = false;
  http_->get(server_.url("/redirect"), [&](const HttpResult& first) {
    ASSERT_TRUE(first.ok) << first.error;
    insideGet = true;
    http_->get(server_.url("/user-agent"), [&](const HttpResult& result) {
      nextRanInsideGet = insideGet;
      record(next)(result);
    });
    insideGet = false;
  });
  ASSERT_TRUE(pollUntil(*http_, [&] { return next.calls > 0; }));
  EXPECT_FALSE(nextRanInsideGet);
  EXPECT_EQ(next.result.body, "house-escape/1.0");
  EXPECT_FALSE(http_->busy());
}

TEST_F(CurlHttpTest, DestroyingTheServiceDropsRequestsInFlight) {
  Outcome stalled, malformed;
  http_->get(server_.url("/never"), record(stalled));
  for (int i = 0; i < 5; ++i) {
    http_->poll();
    std::this_thread::sleep_for(5ms);
  }
  http_->get("not a url at all", record(malformed));  // not collected yet
  http_.reset();
  EXPECT_EQ(stalled.calls, 0);
  EXPECT_EQ(malformed.calls, 0);
}

// ---------------------------------------------------------------- the scripted twin

TEST(FakeHttpTest, ChoosesTheFirstMatchingScriptedAnswerOnce) {
  FakeHttp http;
  http.respond("http://a/feed", FakeHttp::okResult("first"));
  http.respond("http://a/", FakeHttp::okResult("any a"));
  http.respond("http://a/feed", FakeHttp::okResult("second"));
  http.fail("http://b/", "b is down");
  HttpResult missing;
  missing.status = 404;
  http.setDefault(missing);

  const struct {
    std::string url;
    bool ok;
    long status;
    std::string body;
  } cases[] = {
      {"http://a/feed.xml", true, 200, "first"},
      {"http://a/feed.xml", true, 200, "any a"},
      {"http://a/feed.xml", true, 200, "second"},
      {"http://a/feed.xml", false, 404, ""},  // all used up: the default
      {"http://b/x", false, 0, ""},
      {"http://b/x", false, 404, ""},
  };
  std::vector<std::string> urls;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Outcome outcome;
    http.get(c.url, record(outcome));
    urls.push_back(c.url);
    EXPECT_EQ(outcome.calls, 0);
    http.poll();
    http.poll();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result.ok, c.ok);
    EXPECT_EQ(outcome.result.status, c.status);
    EXPECT_EQ(outcome.result.body, c.body);
  }
  EXPECT_EQ(http.requests(), urls);
}

TEST(FakeHttpTest, HeldRequestsWaitForTheirRelease) {
  FakeHttp http;
  http.hold("http://slow/");
  Outcome slow, fast;
  http.get("http://slow/icon.png", record(slow));
  http.get("http://fast/", record(fast));
  http.poll();
  EXPECT_EQ(slow.calls, 0);
  EXPECT_EQ(fast.calls, 1);
  EXPECT_TRUE(http.busy());

  http.respond("http://slow/", FakeHttp::okResult("png"));  // scripted late, still used
  http.release("http://slow/");
  EXPECT_EQ(slow.calls, 0);  // only poll() delivers
  http.poll();
  EXPECT_EQ(slow.calls, 1);
  EXPECT_EQ(slow.result.body, "png");
  EXPECT_FALSE(http.busy());
}

TEST(FakeHttpTest, CallbacksMayCancelAndStartRequests) {
  FakeHttp http;
  int firstCalls = 0, secondCalls = 0;
  Outcome next;
  HttpService::RequestId second = 0;
  http.get("http://x/1", [&](const HttpResult&) {
    ++firstCalls;
    http.cancel(second);  // ended in this same poll, not yet delivered
    http.get("http://x/3", record(next));
  });
  second = http.get("http://x/2", [&](const HttpResult&) { ++secondCalls; });
  http.poll();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(next.calls, 0);
  EXPECT_TRUE(http.busy());
  http.poll();
  EXPECT_EQ(next.calls, 1);
  EXPECT_EQ(secondCalls, 0);
  EXPECT_FALSE(http.busy());
}

}  // namespace
}  // namespace he
