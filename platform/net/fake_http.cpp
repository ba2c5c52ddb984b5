/*
 * Answers HTTP requests from memory, with no network or thread. get() only records and queues a
 * request; poll() moves those not held into ready_ with their answers, then runs the callbacks on
 * the caller's thread. The answer is chosen in poll(), so a rule may still be added after get().
 */
#include "platform/net/fake_http.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace he {
namespace {

// A pattern is a plain prefix, so an empty one matches any URL.
bool matches(const std::string& url, const std::string& pattern) {
  return url.compare(0, pattern.size(), pattern) == 0;
}

}  // namespace

HttpService::RequestId FakeHttp::get(const std::string& url, Done done) {
  const RequestId id = nextId_++;
  requests_.push_back(url);
  pending_.push_back({id, url, std::move(done)});
  return id;
}

void FakeHttp::cancel(RequestId id) {
  std::erase_if(pending_, [id](const Request& r) { return r.id == id; });
  // Entries are emptied, not erased, because poll() may be walking ready_ by index.
  for (Ready& r : ready_) {
    if (r.id == id) r.done = nullptr;
  }
}

void FakeHttp::poll() {
  // Everything that ends now is taken out before any callback runs; a callback may get(),
  // cancel() (even a request that ended in this same poll) or poll() again.
  std::erase_if(pending_, [this](Request& r) {
    if (held(r.url)) return false;
    HttpResult result = answer(r.url);
    ready_.push_back({r.id, std::move(r.done), std::move(result)});
    return true;
  });
  // An index survives a nested poll() that grows ready_ or clears it; after a clear this loop
  // simply ends.
  for (std::size_t i = 0; i < ready_.size(); ++i) {
    Done done = std::move(ready_[i].done);
    ready_[i].done = nullptr;
    if (!done) continue;
    const HttpResult result = std::move(ready_[i].result);
    done(result);
  }
  ready_.clear();
}

bool FakeHttp::busy() const {
  return !pending_.empty() ||
         std::any_of(ready_.begin(), ready_.end(), [](const Ready& r) { return bool(r.done); });
}

void FakeHttp::respond(const std::string& pattern, HttpResult result) {
  rules_.push_back({pattern, std::move(result)});
}

void FakeHttp::fail(const std::string& pattern, const std::string& error) {
  HttpResult result;
  result.error = error;
  respond(pattern, std::move(result));
}

void FakeHttp::hold(const std::string& pattern) { holds_.push_back(pattern); }

// Lifts holds with exactly this text; prefixes are not compared.
void FakeHttp::release(const std::string& pattern) { std::erase(holds_, pattern); }

bool FakeHttp::held(const std::string& url) const {
  return std::any_of(holds_.begin(), holds_.end(),
                     [&](const std::string& pattern) { return matches(url, pattern); });
}

HttpResult FakeHttp::answer(const std::string& url) {
  // The oldest matching rule wins and is used up, so two rules for one pattern answer two requests
  // in turn.
  auto rule = std::find_if(rules_.begin(), rules_.end(),
                           [&](const Rule& r) { return matches(url, r.pattern); });
  if (rule == rules_.end()) return default_;
  HttpResult result = std::move(rule->result);
  rules_.erase(rule);
  return result;
}

}  // namespace he
