// The HTTP test twin: tests script the answers, and nothing touches the network.
//
// Callbacks run only from poll(): each poll() ends every request that is not held (a request
// made inside a callback ends on the next poll).
// An answer is chosen when poll() delivers a request, not when it is made, so a test may script
// it after the get(). Rules match a URL that starts with their pattern (an exact URL is a
// pattern too); of several matching rules the one scripted first wins.
//   respond(pattern, result)  answers the next matching request with `result`, once.
//   fail(pattern, error)      the same with a failure (no response: status 0).
//   setDefault(result)        answers every request no rule matches (at first: a failure).
//   hold(pattern)             matching requests stay in flight until release(pattern).
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace he {

class FakeHttp final : public HttpService {
 public:
  RequestId get(const std::string& url, Done done) override;
  void cancel(RequestId id) override;
  void poll() override;
  bool busy() const override;

  void respond(const std::string& pattern, HttpResult result);
  void fail(const std::string& pattern, const std::string& error = "scripted failure");
  void setDefault(HttpResult result) { default_ = std::move(result); }
  void hold(const std::string& pattern);
  void release(const std::string& pattern);

  // Every URL requested, in order, cancelled ones included.
  const std::vector<std::string>& requests() const { return requests_; }

  static HttpResult okResult(std::string body) {
    HttpResult result;
    result.ok = true;
    result.status = 200;
    result.body = std::move(body);
    return result;
  }

 private:
  struct Request {
    RequestId id;
    std::string url;
    Done done;
  };
  struct Ready {
    RequestId id;
    Done done;  // empty once delivered or cancelled
    HttpResult result;
  };
  struct Rule {
    std::string pattern;
    HttpResult result;
  };

  bool held(const std::string& url) const;
  HttpResult answer(const std::string& url);

  std::vector<Request> pending_;
  std::vector<Ready> ready_;  // ended, callbacks not yet run
  std::deque<Rule> rules_;
  std::vector<std::string> holds_;
  std::vector<std::string> requests_;
  HttpResult default_ = [] {
    HttpResult result;
    result.error = "no scripted answer";
    return result;
  }();
  RequestId nextId_ = 1;
};

}  // namespace he
