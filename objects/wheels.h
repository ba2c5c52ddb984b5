// The colour wheels and the dial locks. Inside box 1 the wheel panel holds three colour wheels,
// each turned one step a press by its own selector; the first time a wheel comes to rest on its
// colour, its flag in the world state is set (clr1, clr2, clr3) for the rest of the game. The dial
// lock holds three dials of eight positions; it opens when its dials rest on their solution and
// all three colour flags are set: Check1 is set, box 1 is used up, and after a short delay the
// lock shows itself open, with the colour cabinet inside (which then opens by itself).
//
// Wheels and dials share one timeline pattern (a "turner"): rest frames 1, 5, 9, ...; turn k runs
// from the frame labelled "b<k>" (4k-2, where it takes the input lock) to the rest frame 4k+1
// (released at 4k); the last turn runs on to the last frame, which shows frame 1 again, and
// releases the lock at a frame of its own. Positions are not kept: every showing starts at frame 1.
#pragma once

#include <span>
#include <string>

#include "objects/room_object.h"

namespace he {

class RoomScene;
class DialLock;

// A wheel of the panel or a dial of a lock.
class Turner final : public RoomObject {
 public:
  struct Member {
    const char* symbol;
    int positions;         // rest positions: 9 for a wheel, 8 for a dial
    int lastFrame;         // "end": shows frame 1 again
    bool* flag = nullptr;  // a wheel's colour flag, or nullptr (a dial)
    int flagRest = 0;      // the rest frame that sets it
  };
  static std::span<const Member> members();

  Turner(Clip& c, const Member& m);

  int positions() const { return m_.positions; }
  int count = 0;  // a dial's turns since the lock's set-up

 private:
  void rest(int frame);
  const Member& m_;
};

// A selector button of the wheel panel: frame 1 up, frame 2 pressed.
class WheelSelector final : public Behaviour {
 public:
  explicit WheelSelector(Clip& c);
  int count = 0;  // presses since the panel's set-up, 1 to its wheel's positions once pressed
  int num = 0;    // which wheel it turns, 1 to 3
};

// The wheel panel `Symbol12copy11_519` on frame 2 of box 1: selector n<i> turns wheel m<i>.
class WheelPanel final : public RoomObject {
 public:
  explicit WheelPanel(Clip& c);

  void clrFunc();
  void dwnFuncc(Clip& selector);
  void upFuncc();

 private:
  std::string held_;  // the selector held down, by name
};

class DialLock final : public RoomObject {
 public:
  struct Member {
    const char* symbol;
    EventType turn;  // what turns a dial: a tap or a click
    double delayMs;  // from the solution to the open lock
  };
  static std::span<const Member> members();

  DialLock(Clip& c, const Member& m);

  void num_Fun(Clip& dial);
  void check_Fun();

 private:
  void disarm();
  const Member& m_;
};

void registerWheels(BehaviourRegistry& r);
// Binds more members (the rows must outlive the registry).
void registerWheels(BehaviourRegistry& r, std::span<const Turner::Member> turners,
                    std::span<const DialLock::Member> locks = {});

}  // namespace he
