/*
 * Runs cabinets and drawers as clips whose frames are their states: frame 1 is set-up, then an
 * opening runs to the open rest and a closing runs on to the closed rest. Each door has a counter
 * in MyVar, 0 before its first opening is complete, 1 at the open rest and 2 at the closed rest,
 * and set-up reads it to restore what was last shown. Cabinet takes the taps and hands out its
 * item through the collect sequence, while CabinetCopy only plays and shows the door. Both share
 * the same counters, and table rows supply their frames, flags and names.
 */
#include "objects/cabinets.h"

#include "objects/objects.h"
#include "scene/scene.h"
#include "state/MyVar.h"
#include "state/items.h"

namespace he {

using Other = CabinetMember::Other;

namespace {

// The five cabinets of the sets are first opened by the scene's set check. Their set's flag is
// also their trigger: an opening left in the frame between its lock's release and its open rest
// (the counter still 0) opens again at the next showing instead of staying shut for good.
// clang-format off
const CabinetMember kCabinets[] = {
    {.symbol = "Symbol25_471", .door = &MyVar::yballs_Door, .openRest = 7, .closedRest = 14,
     .closeArea = "redkeyclose", .reopenArea = "redkeyopen", .item = "redkey", .pauseMs = 100, .trigger = &MyVar::yballs, .other = Other::RedKeyMove},
    {.symbol = "Symbol34copy2_481", .door = &MyVar::gballs_Door, .openRest = 11, .closedRest = 21,
     .closeArea = "redarr1close", .reopenArea = "redarr1open", .item = "redarr1", .pauseMs = 100, .trigger = &MyVar::gballs},
    {.symbol = "Symbol43_493", .door = &MyVar::rballs_Door, .openRest = 9, .closedRest = 18,
     .closeArea = "redarr2close", .reopenArea = "redarr2open", .item = "redarr2", .pauseMs = 100, .trigger = &MyVar::rballs},
    {.symbol = "Symbol53_505", .door = &MyVar::key1_Door, .openRest = 9, .closedRest = 17,
     .closeArea = "vball1close", .reopenArea = "vball1open", .item = "vball1", .pauseMs = 100, .trigger = &MyVar::key1},
    {.symbol = "Symbol57_508", .door = &MyVar::key2_Door, .openRest = 10, .closedRest = 19,
     .closeArea = "box1close", .reopenArea = "box1open", .item = "box1", .pauseMs = 100, .trigger = &MyVar::key2},
    {.symbol = "Symbol39copy_487", .door = &MyVar::clothDraw, .openRest = 8, .closedRest = 16,
     .closeArea = "rball1close", .reopenArea = "rball1open", .item = "rball1", .pauseMs = 100, .other = Other::Cloth},
    // Its two areas are named the other way round.
    {.symbol = "Symbol47_499", .door = &MyVar::redarr3Draw, .openRest = 10, .closedRest = 19,
     .closeArea = "redarr3open", .reopenArea = "redarr3close", .item = "redarr3", .pauseMs = 200, .trigger = &MyVar::txtEntr1},
    {.symbol = "Symbol67_356", .door = &MyVar::clr_Door, .openRest = 9, .closedRest = 18,
     .closeArea = "vball3close", .reopenArea = "vball3open", .item = "vball3", .pauseMs = 200, .trigger = &MyVar::Check1},
    {.symbol = "Symbol67copy2_87", .door = &MyVar::clr_Door, .openRest = 9, .closedRest = 18,
     .closeArea = "vball3close", .reopenArea = "vball3open", .item = "vball3", .pauseMs = 200, .trigger = &MyVar::Check1},
    {.symbol = "Symbol70_540", .door = &MyVar::vballs_Door, .openRest = 10, .closedRest = 20,
     .closeArea = "redarr4close", .reopenArea = "redarr4open", .item = "redarr4", .pauseMs = 100, .trigger = &MyVar::vballs},
    {.symbol = "Symbol87_557", .door = &MyVar::diamond_Door, .openRest = 9, .closedRest = 18,
     .closeArea = "redarr5close", .reopenArea = "redarr5open", .item = "redarr5", .pauseMs = 200, .trigger = &MyVar::diamonds},
};
// clang-format on

// clang-format off
const CabinetCopyMember kCopies[] = {
    {.symbol = "fghgfhgfh_425", .shows = "Symbol25_471", .door = &MyVar::yballs_Door, .openRest = 7, .closedRest = 14},
    {.symbol = "gfh_150", .shows = "Symbol34copy2_481", .door = &MyVar::gballs_Door, .openRest = 11, .closedRest = 21},
    {.symbol = "gyhf_335", .shows = "Symbol43_493", .door = &MyVar::rballs_Door, .openRest = 9, .closedRest = 18},
    {.symbol = "ffdfd_162", .shows = "Symbol53_505", .door = &MyVar::key1_Door, .openRest = 9, .closedRest = 17},
    {.symbol = "fghfghgfh_170", .shows = "Symbol57_508", .door = &MyVar::key2_Door, .openRest = 10, .closedRest = 19},
    {.symbol = "trt_160", .shows = "Symbol39copy_487", .door = &MyVar::clothDraw, .openRest = 8, .closedRest = 15},
    {.symbol = "fghghgf_100", .shows = "Symbol47_499", .door = &MyVar::redarr3Draw, .trigger = &MyVar::txtEntr1, .openRest = 10, .closedRest = 19},
    {.symbol = "hgcopy_448", .shows = "Symbol70_540", .door = &MyVar::vballs_Door, .trigger = &MyVar::vballs, .openRest = 10, .closedRest = 20, .placedBalls = true},
    {.symbol = "Symbol87copy2_127", .shows = "Symbol87_557", .door = &MyVar::diamond_Door, .trigger = &MyVar::diamonds, .openRest = 9, .closedRest = 18},
};
// clang-format on

}  // namespace

std::span<const CabinetMember> cabinetMembers() { return kCabinets; }
std::span<const CabinetCopyMember> cabinetCopyMembers() { return kCopies; }

// ---- Cabinet

Cabinet::Cabinet(Clip& c, const CabinetMember& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] { setUp(); });
  // The two locked spans cover the movements. With openRest 7 and closedRest 14 they are frames 2
  // to 7 for opening and 8 to 14 for closing.
  lockBetween(2, m_.openRest);
  // The sound belongs to the first frame of a movement, so a set-up that jumps straight to a
  // resting label does not play it.
  frameScript(2, [this] { scene().playSound("door"); });
  frameScript(m_.openRest, [this] { openRest(); });
  lockBetween(m_.openRest + 1, m_.closedRest);
  frameScript(m_.openRest + 1, [this] { scene().playSound("door"); });
  frameScript(m_.closedRest, [this] { closedRest(); });
}

// The trigger counts only while the counter is 0, so the automatic opening is not repeated. For
// example, with yballs true and yballs_Door 0 the clip plays from frame 1 to 7, where the counter
// becomes 1, and the next set-up goes straight to "open". If no branch applies, the clip waits
// shut on frame 1. The cloth drawer has no trigger and waits there for a tap on its cloth.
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
  // The handler keeps the two name pointers, not copies of the text, so callers must pass strings
  // that outlive the clip, as the table's literals do. Disarming comes before fn, so a second tap
  // cannot start the same movement again.
  handle(*a, EventType::Tap, key, [this, area, key, fn](const Event&) {
    if (Clip* button = get(area)) {
      button->off(EventType::Tap, key);
      button->setButtonMode(false);
    }
    fn();
  });
}

void Cabinet::openRest() {
  clip().stop();
  *m_.door = 1;
  glow_ = kItemGlow;
  // Armed before the item is looked at, so a cabinet whose item is missing or already taken can
  // still be shut.
  arm(m_.closeArea, "closeFun", [this] { clip().play(); });
  // The row's item name serves twice: it names the child clip here and the entry in the item table
  // below.
  Clip* child = get(m_.item);
  if (!child) return;
  if (*item(m_.item).taken) {
    // Left while its sequence ran: the item is in the bar, not here.
    child->setVisible(false);
    return;
  }
  child->setButtonMode(true);
  handle(*child, EventType::Tap, "collect", [this](const Event&) { collectItem(); });
}

void Cabinet::collectItem() {
  Clip* child = get(m_.item);
  if (!child) return;
  CollectDef d;
  d.glow = glow_;
  d.scale = 1.5;
  d.pauseMs = m_.pauseMs;
  // Only the red key is given a place to move to; for the other rows the position keeps its
  // default.
  if (m_.other == Other::RedKeyMove) d.position = Point{-22, -6};
  // The owner is held by the sequence, so the behaviour is still there at its end.
  d.afterJoin = [this] {
    // Playing on from the open rest closes the emptied cabinet by itself. The test is needed
    // because the clip may have left the stage or that frame by the time the item joins the bar,
    // and playing from elsewhere would start a different movement.
    if (clip().onStage() && clip().currentFrame() == m_.openRest) clip().play();
  };
  const Item& it = item(m_.item);
  collect(scene(), clip(), *child, *it.taken, it.icon(), d);
}

void Cabinet::closedRest() {
  clip().stop();
  *m_.door = 2;
  // Once the item is taken the cabinet stays shut, since the reopening area is not armed.
  if (*item(m_.item).taken) return;
  // Reopening starts at frame 2 because frame 1 would run set-up, which sees the counter at 2 and
  // jumps back to "close".
  arm(m_.reopenArea, "openFun", [this] { clip().gotoAndPlay(2); });
}

// ---- CabinetCopy

CabinetCopy::CabinetCopy(Clip& c, const CabinetCopyMember& m) : Behaviour(c), m_(m) {
  frameScript(1, [this] { setUp(); });
  // The copy writes the same counter as the full cabinet, so an opening watched here is not played
  // again there. For example, fghghgf_100 sets redarr3Draw to 1 at frame 10, and Symbol47_499 then
  // sets up as open.
  frameScript(m_.openRest, [this] {
    clip().stop();
    *m_.door = 1;
  });
  frameScript(m_.closedRest, [this] {
    clip().stop();
    *m_.door = 2;
  });
}

void CabinetCopy::setUp() {
  // Ball visibility is set before the door is handled, so the balls are right from the first frame
  // of an opening. Names and flags pair by position: a2 follows vball2_Hitted.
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

void registerCabinets(BehaviourRegistry& r, std::span<const CabinetMember> members,
                      std::span<const CabinetCopyMember> copies) {
  for (const CabinetMember& m : members) {
    item(m.item);  // a row that names no item fails here, at start
    // The factory refers to the row itself, so the tables passed in must outlive the registry. The
    // same holds for the copies below.
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<Cabinet>(c, m); });
  }
  for (const CabinetCopyMember& m : copies)
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<CabinetCopy>(c, m); });
}

void registerCabinets(BehaviourRegistry& r) { registerCabinets(r, kCabinets, kCopies); }

}  // namespace he
