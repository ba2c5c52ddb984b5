// The expectations that read more than one value: the twins' records since the previous look, a
// behaviour's field or a clip's property, the inventory strip.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "../behaviour.h"
#include "../host.h"
#include "../stage.h"
#include "runner.h"

namespace he::driver {

std::string show(const FieldValue& v) {
  if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto d = std::get_if<double>(&v)) {
    std::ostringstream o;
    o << *d;
    return o.str();
  }
  return "\"" + std::get<std::string>(v) + "\"";
}

bool matches(const FieldValue& v, const std::string& want) {
  if (auto b = std::get_if<bool>(&v)) return (want == "true" && *b) || (want == "false" && !*b);
  if (auto d = std::get_if<double>(&v)) {
    char* end = nullptr;
    double w = std::strtod(want.c_str(), &end);
    return end && *end == '\0' && !want.empty() && std::abs(w - *d) < 1e-9;
  }
  return std::get<std::string>(v) == want;
}

void Runner::expectSound(const std::string& id) {
  // The twin keeps the newest playbacks: those since the mark, by their handles.
  bool found = false;
  std::vector<std::string> played;
  for (const auto& e : t_.sound().log())
    if (e.handle > soundMark_) {
      found = found || e.id == id;
      played.push_back(e.id);
    }
  soundMark_ = t_.sound().played();
  std::string since;
  for (const std::string& p : played) since += (since.empty() ? "" : ", ") + p;
  if (!found)
    fail("expected sound \"" + id + "\", played since: " + (since.empty() ? "nothing" : since));
}

// The addresses opened since the previous `expect opened`, all of them, in order.
void Runner::expectOpened(const std::vector<std::string>& wanted) {
  auto* urls = dynamic_cast<RecordingUrlOpener*>(t_.stage().services().urls);
  std::vector<std::string> opened;
  if (urls) {
    // The opener keeps the newest addresses; openedMark_ counts them all.
    size_t from = openedMark_ > urls->dropped ? openedMark_ - urls->dropped : 0;
    for (size_t i = from; i < urls->opened.size(); ++i) opened.push_back(urls->opened[i]);
  }
  openedMark_ = urls ? urls->dropped + urls->opened.size() : 0;
  if (opened != wanted)
    fail("expected opened " + joined(wanted, "nothing") +
         ", opened since: " + joined(opened, "nothing"));
}

void Runner::expectMusic(bool playing) {
  bool on = false;
  for (const auto& e : t_.sound().log())
    if (e.id == t_.probe().musicId() && !e.stopped) on = true;
  if (on != playing)
    fail(std::string("expected music ") + (playing ? "playing" : "stopped") + ", found " +
         (on ? "playing" : "stopped"));
}

// A field of the behaviour at the path, else one of the clip's properties.
void Runner::expectField(const ScriptCommand& c) {
  const auto& a = c.args;
  Clip& clip = need(a[0]);
  std::optional<FieldValue> v;
  if (clip.behaviour()) v = clip.behaviour()->field(a[1]);
  if (!v) {
    const std::string& p = a[1];
    if (p == "x")
      v = clip.x();
    else if (p == "y")
      v = clip.y();
    else if (p == "scaleX")
      v = clip.scaleX();
    else if (p == "scaleY")
      v = clip.scaleY();
    else if (p == "alpha")
      v = clip.alpha();
    else if (p == "rotation")
      v = clip.rotation();
    else if (p == "visible")
      v = clip.visible();
    else
      fail(a[0] + " has no field " + p);
  }
  bool same = false;
  if (auto d = std::get_if<double>(&*v))
    same = std::abs(number(a[2], "expect field value") - *d) <= 1e-6;
  else
    same = matches(*v, a[2]);
  if (!same) fail("expected " + a[0] + " " + a[1] + " " + a[2] + ", found " + show(*v));
}

void Runner::expectStrip(const std::vector<std::string>& icons) {
  auto s = t_.probe().strip();
  if (!s) fail("expected a strip, but there is no room scene");
  if (*s == icons) return;
  std::string wanted;
  for (const std::string& i : icons) wanted += " " + i;
  fail("expected strip [" + wanted + " ], found [" + joined(*s) + "]");
}

}  // namespace he::driver
