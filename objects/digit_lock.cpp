/*
 * Plays the digit lock and the covered board that shows its digits; the two meet only through
 * flags in the world state. The board sets the clue flag at its last frame, and the lock compares
 * digits only once that flag is set. A change by the player goes through clickfun, which moves the
 * focus and then tests, and a match leads to open. Both classes read their flags again at frame 1,
 * so an opened lock or a moved cloth carries over to the next showing.
 */
#include "objects/digit_lock.h"

#include <stdexcept>
#include <string_view>

#include "objects/objects.h"
#include "platform/text_field.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

namespace {

// The combination is the one chalked on the clue board (content/scene/views/f3/clue_board.svg).
// clang-format off
const DigitLockMember kLocks[] = {
    {.symbol = "Symbol49_498", .fields = {"txt1", "txt2", "txt3", "txt4"}, .combination = "3851",
     .clueSeen = &MyVar::numClue1, .opened = &MyVar::txtEntr1, .openedView = "f19", .delayMs = 500},
};
// clang-format on

// clang-format off
const LockClueMember kClues[] = {
    {.symbol = "Symbol45_441", .cloth = "clMve", .moved = &MyVar::clothMove, .seen = &MyVar::numClue1,
     .moveFrom = 2, .movedFrame = 10},
};
// clang-format on

}  // namespace

std::span<const DigitLockMember> digitLockMembers() { return kLocks; }
std::span<const LockClueMember> lockClueMembers() { return kClues; }

// ---- DigitLock

DigitLock::DigitLock(Clip& c, const DigitLockMember& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] {
    if (*m_.opened) {
      scene().showView(m_.openedView);
      return;
    }
    txtFun34();
  });
}

// A field that is missing or has no text field counts as not empty, so the focus search passes
// over it.
bool DigitLock::empty(int i) const {
  Clip* f = field(i);
  return f && f->text() && f->text()->text().empty();
}

void DigitLock::txtFun34() {
  stage().setFocus(field(0));
  for (int i = 0; i < 4; ++i) {
    Clip* f = field(i);
    if (!f || !f->text()) continue;
    TextField& t = *f->text();
    t.setRestrict("0-9");
    t.setMaxChars(1);
    t.setTabIndex(i + 1);
    t.setSelectable(true);
    handle(*f, EventType::TextChange, "clickfun", [this, i](const Event&) { clickfun(i); });
    handle(*f, EventType::FocusIn, "checkFocus", [this, i](const Event&) { checkFocus(i); });
  }
}

// Code empties the field: no change notification, so no sound and no test.
void DigitLock::checkFocus(int i) {
  if (Clip* f = field(i); f && f->text()) f->text()->setText("");
}

// The search starts at n itself, so a field the player has just cleared keeps the focus. After a
// change in field 3 with only field 1 empty, the first loop finds nothing and the second wraps
// round to 1. The focus moves only to an empty field, so the emptying in checkFocus loses no digit
// on the way.
void DigitLock::clickfun(int n) {
  scene().playSound("type");
  int next = -1;
  for (int i = n; i < 4 && next < 0; ++i)
    if (empty(i)) next = i;
  for (int i = 0; i < 4 && next < 0; ++i)
    if (empty(i)) next = i;
  stage().setFocus(next < 0 ? nullptr : field(next));

  // Until the clue has been seen, even the right digits do not open the lock.
  if (!*m_.clueSeen) return;
  for (int i = 0; i < 4; ++i) {
    Clip* f = field(i);
    if (!f || !f->text() || f->text()->text() != std::string(1, m_.combination[i])) return;
  }
  open();
}

void DigitLock::open() {
  scene().playSound("puzzle fix");
  *m_.opened = true;
  // With the handlers off, a later change cannot run open a second time while the delay is
  // running.
  for (int i = 0; i < 4; ++i) {
    Clip* f = field(i);
    if (!f || !f->text()) continue;
    f->text()->setSelectable(false);
    f->off(EventType::TextChange, "clickfun");
    f->off(EventType::FocusIn, "checkFocus");
  }
  // A player who has left the close-up meanwhile is not pulled back: the lock shows the opened
  // view at its next showing anyway.
  after(m_.delayMs, [this] {
    if (clip().onStage()) scene().showView(m_.openedView);
  });
}

// ---- LockClue

LockClue::LockClue(Clip& c, const LockClueMember& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] { setUp(); });
  lockBetween(m_.moveFrom, m_.movedFrame);
  // Reached by the slide and also by the jump in setUp, so a board left in mid-slide still counts
  // as seen at its next showing.
  frameScript("end", [this] {
    clip().stop();
    *m_.seen = true;
  });
}

void LockClue::setUp() {
  clip().stop();
  if (*m_.moved) {
    clip().gotoAndStop("end");
    return;
  }
  Clip* cloth = get(m_.cloth);
  if (!cloth) return;
  cloth->setButtonMode(true);
  handle(*cloth, EventType::Tap, "clMveFuncx", [this](const Event&) { clMveFuncx(); });
}

void LockClue::clMveFuncx() {
  *m_.moved = true;
  if (Clip* cloth = get(m_.cloth)) {
    cloth->off(EventType::Tap, "clMveFuncx");
    cloth->setButtonMode(false);
  }
  clip().play();
}

void registerDigitLock(BehaviourRegistry& r, std::span<const DigitLockMember> locks,
                       std::span<const LockClueMember> clues) {
  for (const DigitLockMember& m : locks) {
    // A row whose combination is not one digit a field fails here, at start.
    if (std::string_view(m.combination).size() != m.fields.size())
      throw std::invalid_argument(std::string(m.symbol) + ": the combination is one digit a field");
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<DigitLock>(c, m); });
  }
  for (const LockClueMember& m : clues)
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<LockClue>(c, m); });
}

void registerDigitLock(BehaviourRegistry& r) {
  registerDigitLock(r, digitLockMembers(), lockClueMembers());
}

}  // namespace he
