#include "objects/boxes.h"

#include "objects/collect.h"
#include "objects/objects.h"
#include "scene/scene.h"
#include "state/MyVar.h"
#include "state/items.h"

namespace he {

namespace {

// clang-format off
const BoxSocket::Member kBoxSockets[] = {
    {.symbol = "Symbol64_512", .item = "box1", .lastFrame = 30},       // bb1, in box 1
    {.symbol = "Symbol131copy_561", .item = "box2", .lastFrame = 19},  // bb2, in box 2
};
// clang-format on

// clang-format off
const KeyTrayRun::Member kRuns[] = {
    {.symbol = "Symbol13copy2_571", .length = 266, .spot = 'r', .hover = "d3", .picture = "d2",
     .armFrame = 45, .disarmFrame = 247, .greenKey = 5, .nextFrame = 4, .reprise = "k4",
     .holdFrame = 44},
    {.symbol = "Symbol13copy4_596", .length = 240, .spot = 'm', .hover = "e1", .picture = "d1",
     .armFrame = 17, .disarmFrame = 218, .greenKey = 7, .nextFrame = 3},
};
// clang-format on

// The glow of a picture pointed at and of the key taken: white, blur 7 by 7, strength 5, low
// quality.
constexpr Glow kGlow{0xffffff, 1, 7, 7, 5, 1};

}  // namespace

// ---- BoxSocket

std::span<const BoxSocket::Member> BoxSocket::members() { return kBoxSockets; }

BoxSocket::BoxSocket(Clip& c, const Member& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] {
    clip().stop();
    if (*item(m_.item).hitted) clip().gotoAndStop("end");
  });
  // Reached only by the use table's play, just after it set the placed flag.
  lockBetween(2, m_.lastFrame);
  frameScript(m_.lastFrame, [this] {
    clip().stop();
    // The box leaves the frame that holds its socket: nothing of this clip is reached after.
    if (Clip* box = clip().parent()) box->gotoAndStop(2);
  });
}

// ---- Box2

Box2::Box2(Clip& c) : Behaviour(c) {
  frameScript(1, [this] { clip().stop(); });
  frameScript(2, [this] {
    clip().stop();
    if (MyVar::redarrows) clip().gotoAndStop(3);
  });
  frameScript(3, [this] { clip().stop(); });
  frameScript(4, [this] { clip().stop(); });
}

// ---- KeyTrayRun

std::span<const KeyTrayRun::Member> KeyTrayRun::members() { return kRuns; }

KeyTrayRun::KeyTrayRun(Clip& c, const Member& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] {
    clip().stop();
    if (m_.reprise && MyVar::redarrMove)
      clip().gotoAndPlay(m_.reprise);
    else
      clip().gotoAndPlay(2);
  });
  // The opening plays once a game.
  if (m_.reprise) frameScript(2, [] { MyVar::redarrMove = true; });
  if (m_.holdFrame)
    frameScript(m_.holdFrame, [this] {
      clip().stop();
      clip().gotoAndPlay(m_.armFrame);
    });
  frameScript(m_.armFrame, [this] { arm(); });
  frameScript(m_.disarmFrame, [this] { disarm(); });
  frameScript(m_.length, [this] {
    clip().stop();
    if (Clip* box = clip().parent()) box->gotoAndStop(m_.nextFrame);
  });
}

std::string KeyTrayRun::spotName(int d) const {
  return std::string{m_.spot, static_cast<char>('0' + d)};
}
std::string KeyTrayRun::keyName(int d) const {
  return std::string{'k', static_cast<char>('0' + d)};
}

void KeyTrayRun::arm() {
  glow_ = kGlow;
  if (!MyVar::greenkey_Taken) {
    for (int d = 1; d <= 8; ++d) {
      Clip* spot = get(spotName(d));
      if (!spot) continue;
      handle(*spot, EventType::PointerOver, "ovrFunc", [this, d](const Event&) {
        slideTo(d);
        ovrFunc(d);
      });
      handle(*spot, EventType::PointerOut, "outFunc", [this, d](const Event&) { outFunc(d); });
      handle(*spot, EventType::PointerDown, "press", [this, d](const Event&) { press(d); });
    }
    if (Clip* hover = get(m_.hover)) {
      handle(*hover, EventType::PointerOver, "ovrFunc", [this](const Event&) {
        slideTo(kPicture);
        ovrFunc2();
      });
      handle(*hover, EventType::PointerOut, "outFunc", [this](const Event&) { outFunc2(); });
      handle(*hover, EventType::PointerDown, "press", [this](const Event&) { press(kPicture); });
    }
    listen(EventType::PointerUp, "lift", [this](const Event&) { lift(); });
  }
  if (MyVar::greenkey_Taken) {
    if (Clip* key = get(keyName(m_.greenKey))) key->setVisible(false);
  } else if (Clip* spot = get(spotName(m_.greenKey))) {
    handle(*spot, EventType::Tap, "greenKeyFun", [this](const Event&) { greenKeyFun(); });
  }
}

// Pointing does nothing more; the green key's spot stays armed.
void KeyTrayRun::disarm() {
  auto off = [](Clip* c) {
    if (!c) return;
    c->off(EventType::PointerOver, "ovrFunc");
    c->off(EventType::PointerOut, "outFunc");
    c->off(EventType::PointerDown, "press");
  };
  for (int d = 1; d <= 8; ++d) off(clip().find(spotName(d)));
  off(clip().find(m_.hover));
  unlisten(EventType::PointerUp, "lift");
  pressed_ = false;
  shown_ = 0;
}

// A finger down on a spot points at it, unless a hovering pointer does so already.
void KeyTrayRun::press(int d) {
  if (shown_ == d) return;
  pressed_ = true;
  if (d == kPicture)
    ovrFunc2();
  else
    ovrFunc(d);
}

// A pointer comes over `d` while a finger's press still points elsewhere: the finger slid, and
// what it pointed at is let go first (a hovering pointer has always left it already).
void KeyTrayRun::slideTo(int d) {
  if (shown_ == kPicture && d != kPicture)
    outFunc2();
  else if (shown_ && shown_ != kPicture && shown_ != d)
    outFunc(shown_);
}

// The finger lifts: whatever it points at last (it may have slid from spot to spot) is let go.
void KeyTrayRun::lift() {
  if (!std::exchange(pressed_, false)) return;
  if (shown_ == kPicture)
    outFunc2();
  else if (shown_)
    outFunc(shown_);
}

void KeyTrayRun::funct() {
  for (int d = 1; d <= 8; ++d)
    if (Clip* k = get(keyName(d))) k->gotoAndStop(2);
}

void KeyTrayRun::ovrFunc(int d) {
  funct();
  Clip* key = get(keyName(d));
  Clip* centre = get("a");
  if (!key || !centre) return;
  key->setScaleX(2);
  key->setScaleY(2);
  tween(*key, TweenDef{.seconds = 0.3, .x = centre->x(), .y = centre->y()}, nullptr);
  key->gotoAndStop(1);
  shown_ = d;
}

void KeyTrayRun::outFunc(int d) {
  Clip* key = get(keyName(d));
  Clip* spot = get(spotName(d));
  if (!key || !spot) return;
  key->setScaleX(1);
  key->setScaleY(1);
  tween(*key, TweenDef{.seconds = 0.3, .x = spot->x(), .y = spot->y()}, nullptr);
  key->gotoAndStop(2);
  if (shown_ == d) shown_ = 0;
}

void KeyTrayRun::ovrFunc2() {
  funct();
  Clip* pic = get(m_.picture);
  if (!pic) return;
  pic->setGlow(glow_);
  pic->setScaleX(1.5);
  pic->setScaleY(1.5);
  tween(*pic, TweenDef{.seconds = 0.3, .x = kPictureShown.x, .y = kPictureShown.y}, nullptr);
  shown_ = kPicture;
}

void KeyTrayRun::outFunc2() {
  Clip* pic = get(m_.picture);
  if (!pic) return;
  pic->setGlow(std::nullopt);
  pic->setScaleX(1);
  pic->setScaleY(1);
  tween(*pic, TweenDef{.seconds = 0.3, .x = kPictureRest.x, .y = kPictureRest.y}, nullptr);
  if (shown_ == kPicture) shown_ = 0;
}

// The take: the key glows and grows above the stopped tray, pauses, fades for a second, and then
// joins the strip in place of the box, and the pop-up closes. Input is locked throughout, and
// the tray's pointing is disarmed from the tap on.
void KeyTrayRun::greenKeyFun() {
  Clip* key = get(keyName(m_.greenKey));
  Clip* spot = get(spotName(m_.greenKey));
  if (!key || !spot) return;
  spot->off(EventType::Tap, "greenKeyFun");
  // Pointing does nothing more: the pointer leaving the spot while input is locked must not send
  // the key back to its bed, nor a finger's lift.
  disarm();
  RoomScene& s = scene();
  CollectDef d;
  d.glow = glow_;
  d.scale = 2.5;
  d.position = kTaken;
  d.pauseMs = 200;
  d.fadeSeconds = 1.0;
  // The run stops where it is, so no switch to the other run cuts the take short.
  d.beforeGrowth = [this] { clip().stop(); };
  d.afterJoin = [sceneClip = s.clip().shared_from_this()] {
    RoomScene* rs = sceneClip->as<RoomScene>();
    if (!rs) return;
    if (Clip* box = rs->icon(item("box2").icon())) {
      box->setVisible(false);
      rs->invSpliceFun(box);
    }
    // Back to the view the box was opened from (unless the pop-up was already left).
    const int to = MyVar::cframe;
    if (sceneClip->onStage() && sceneClip->frameLabel() == "f37" && to >= 1 &&
        to <= sceneClip->totalFrames())
      sceneClip->gotoAndStop(to);
  };
  const Item& green = item("greenkey");
  collect(s, clip(), *key, *green.taken, green.icon(), d);
}

void registerBoxes(BehaviourRegistry& r, std::span<const BoxSocket::Member> sockets) {
  for (const auto& m : sockets) {
    item(m.item);  // a row that names no item fails here, at start
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<BoxSocket>(c, m); });
  }
}

void registerBoxes(BehaviourRegistry& r) {
  registerBoxes(r, kBoxSockets);
  r.add<Box2>("Symbol91copy_560");
  for (const auto& m : kRuns)
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<KeyTrayRun>(c, m); });
}

}  // namespace he
