#include "objects/cabinets.h"

#include "objects/objects.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

namespace {
using Other = CabinetMember::Other;
}

// The five cabinets of the sets are first opened by the scene's set check. Their set's flag is
// also their trigger: an opening left in the frame between its lock's release and its open rest
// (the counter still 0) opens again at the next showing instead of staying shut for good.
const std::vector<CabinetMember>& cabinetMembers() {
  static const std::vector<CabinetMember> members = {
      {"Symbol25_471", &MyVar::yballs_Door, 7, 14, "redkeyclose", "redkeyopen", "redkey", &MyVar::redkey_Taken,
       "Redkey", 100, &MyVar::yballs, Other::RedKeyMove},
      {"Symbol34copy2_481", &MyVar::gballs_Door, 11, 21, "redarr1close", "redarr1open", "redarr1",
       &MyVar::redarr1_Taken, "Redarr1", 100, &MyVar::gballs, Other::None},
      {"Symbol43_493", &MyVar::rballs_Door, 9, 18, "redarr2close", "redarr2open", "redarr2", &MyVar::redarr2_Taken,
       "Redarr2", 100, &MyVar::rballs, Other::None},
      {"Symbol53_505", &MyVar::key1_Door, 9, 17, "vball1close", "vball1open", "vball1", &MyVar::vball1_Taken,
       "Vball1", 100, &MyVar::key1, Other::None},
      {"Symbol57_508", &MyVar::key2_Door, 10, 19, "box1close", "box1open", "box1", &MyVar::box1_Taken, "Box1", 100,
       &MyVar::key2, Other::None},
      {"Symbol39copy_487", &MyVar::clothDraw, 8, 16, "rball1close", "rball1open", "rball1", &MyVar::rball1_Taken,
       "Rball1", 100, nullptr, Other::Cloth},
      // Its two areas are named the other way round.
      {"Symbol47_499", &MyVar::redarr3Draw, 10, 19, "redarr3open", "redarr3close", "redarr3", &MyVar::redarr3_Taken,
       "Redarr3", 200, &MyVar::txtEntr1, Other::None},
      {"Symbol67_356", &MyVar::clr_Door, 9, 18, "vball3close", "vball3open", "vball3", &MyVar::vball3_Taken,
       "Vball3", 200, &MyVar::Check1, Other::None},
      {"Symbol67copy2_87", &MyVar::clr_Door, 9, 18, "vball3close", "vball3open", "vball3", &MyVar::vball3_Taken,
       "Vball3", 200, &MyVar::Check1, Other::None},
      {"Symbol70_540", &MyVar::vballs_Door, 10, 20, "redarr4close", "redarr4open", "redarr4", &MyVar::redarr4_Taken,
       "Redarr4", 100, &MyVar::vballs, Other::None},
      {"Symbol87_557", &MyVar::diamond_Door, 9, 18, "redarr5close", "redarr5open", "redarr5", &MyVar::redarr5_Taken,
       "Redarr5", 200, &MyVar::diamonds, Other::None},
  };
  return members;
}

const std::vector<CabinetCopyMember>& cabinetCopyMembers() {
  static const std::vector<CabinetCopyMember> members = {
      {"fghgfhgfh_425", "Symbol25_471", &MyVar::yballs_Door, nullptr, 7, 14, false},
      {"gfh_150", "Symbol34copy2_481", &MyVar::gballs_Door, nullptr, 11, 21, false},
      {"gyhf_335", "Symbol43_493", &MyVar::rballs_Door, nullptr, 9, 18, false},
      {"ffdfd_162", "Symbol53_505", &MyVar::key1_Door, nullptr, 9, 17, false},
      {"fghfghgfh_170", "Symbol57_508", &MyVar::key2_Door, nullptr, 10, 19, false},
      {"trt_160", "Symbol39copy_487", &MyVar::clothDraw, nullptr, 8, 15, false},
      {"fghghgf_100", "Symbol47_499", &MyVar::redarr3Draw, &MyVar::txtEntr1, 10, 19, false},
      {"hgcopy_448", "Symbol70_540", &MyVar::vballs_Door, &MyVar::vballs, 10, 20, true},
      {"Symbol87copy2_127", "Symbol87_557", &MyVar::diamond_Door, &MyVar::diamonds, 9, 18, false},
  };
  return members;
}

// ---- Cabinet

Cabinet::Cabinet(Clip& c, const CabinetMember& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] { setUp(); });
  lockBetween(2, m_.open);
  frameScript(2, [this] { scene().playSound("door"); });
  frameScript(m_.open, [this] { openRest(); });
  lockBetween(m_.open + 1, m_.close);
  frameScript(m_.open + 1, [this] { scene().playSound("door"); });
  frameScript(m_.close, [this] { closedRest(); });
}

void Cabinet::setUp() {
  clip().stop();
  int door = *m_.door;
  if (m_.trigger && *m_.trigger && door == 0) {
    clip().play();
  } else if (door == 1) {
    clip().gotoAndStop("open");
  } else if (door == 2) {
    clip().gotoAndStop("close");
  } else if (m_.other == Other::Cloth) {
    arm("cloth", "clothFun", [this] { clip().play(); });
  }
}

// Marks a child as a button with one tap handler, which disarms it before it acts.
void Cabinet::arm(const char* area, const char* key, std::function<void()> fn) {
  Clip* a = get(area);
  if (!a) return;
  a->setButtonMode(true);
  handle(*a, EventType::Tap, key, [this, area, key, fn](const Event&) {
    if (Clip* a = get(area)) {
      a->off(EventType::Tap, key);
      a->setButtonMode(false);
    }
    fn();
  });
}

void Cabinet::openRest() {
  clip().stop();
  *m_.door = 1;
  glow_ = kItemGlow;
  arm(m_.closeArea, "closeFun", [this] { clip().play(); });
  Clip* item = get(m_.item);
  if (!item) return;
  if (*m_.taken) {
    // Left while its sequence ran: the item is in the bar, not here.
    item->setVisible(false);
    return;
  }
  item->setButtonMode(true);
  handle(*item, EventType::Tap, "collect", [this](const Event&) { collectItem(); });
}

void Cabinet::collectItem() {
  Clip* item = get(m_.item);
  if (!item) return;
  CollectDef d;
  d.glow = glow_;
  d.scale = 1.5;
  d.pauseMs = m_.pauseMs;
  if (m_.other == Other::RedKeyMove) d.position = Point{-22, -6};
  // The owner is held by the sequence, so the behaviour is still there at its end.
  d.afterJoin = [this] {
    if (clip().onStage() && clip().currentFrame() == m_.open) clip().play();
  };
  collect(scene(), clip(), *item, *m_.taken, m_.icon, d);
}

void Cabinet::closedRest() {
  clip().stop();
  *m_.door = 2;
  if (*m_.taken) return;
  arm(m_.reopenArea, "openFun", [this] { clip().gotoAndPlay(2); });
}

// ---- CabinetCopy

CabinetCopy::CabinetCopy(Clip& c, const CabinetCopyMember& m) : Behaviour(c), m_(m) {
  frameScript(1, [this] { setUp(); });
  frameScript(m_.open, [this] {
    clip().stop();
    *m_.door = 1;
  });
  frameScript(m_.close, [this] {
    clip().stop();
    *m_.door = 2;
  });
}

void CabinetCopy::setUp() {
  if (m_.placedBalls) {
    const bool* placed[] = {&MyVar::vball1_Hitted, &MyVar::vball2_Hitted, &MyVar::vball3_Hitted};
    const char* names[] = {"a1", "a2", "a3"};
    for (int i = 0; i < 3; ++i)
      if (Clip* a = get(names[i])) a->setVisible(*placed[i]);
  }
  clip().stop();
  int door = *m_.door;
  if (m_.trigger && *m_.trigger && door == 0)
    clip().play();
  else if (door == 1)
    clip().gotoAndStop("open");
  else if (door == 2)
    clip().gotoAndStop("close");
}

void registerCabinets(BehaviourRegistry& r) {
  for (const CabinetMember& m : cabinetMembers())
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<Cabinet>(c, m); });
  for (const CabinetCopyMember& m : cabinetCopyMembers())
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<CabinetCopy>(c, m); });
}

}  // namespace he
