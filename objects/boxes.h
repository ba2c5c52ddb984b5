// Box windows: the two boxes the player carries and opens in their own pop-ups ("f24", "f37").
// The box's own icon dropped on the closed box plays its box socket, which opens the box at its
// last frame; every later showing opens it at once. Box 1 opens onto the colour-wheel panel. Box 2
// opens onto the red-arrow board and, once the five arrows are in, onto the key tray: two runs
// that take turns without end, eight keys shown in each, and the player must find the green one
// and tap its spot. Pointing at a key spot brings that key large to the centre of the tray;
// pointing at the picture spot enlarges the picture of the key to find. Taking the green key
// adds it to the strip, takes the box out of it and closes the pop-up.
//
// On a touch screen nothing hovers: a finger that goes down on a spot counts as pointing at it,
// and lifting it as pointing away (a finger sliding over the spots points at each in turn).
#pragma once

#include <span>

#include "objects/room_object.h"

namespace he {

class RoomScene;

// The clasp of a box: the little box goes in, and at its last frame the box shows its frame 2.
class BoxSocket final : public RoomObject {
 public:
  struct Member {
    const char* symbol;
    const char* item;  // the box (state/items.h): once placed, set-up shows "end"
    int lastFrame;     // "end": the box opens
  };
  static std::span<const Member> members();

  BoxSocket(Clip& c, const Member& m);

 private:
  const Member& m_;
};

// `b2`: 1 closed, 2 the red-arrow board, 3 and 4 the two runs of the key tray.
class Box2 final : public Behaviour {
 public:
  explicit Box2(Clip& c);
};

// A run of the key tray, frame by frame: its opening, the keys arming, the spots disarming, and
// at its last frame the other run.
class KeyTrayRun final : public RoomObject {
 public:
  struct Member {
    const char* symbol;
    int length;           // its last frame
    char spot;            // the key spots are this letter and 1..8
    const char* hover;    // the picture's spot
    const char* picture;  // the picture it enlarges
    int armFrame;         // the spots and the green key arm here
    int disarmFrame;      // pointing does nothing from here on
    int greenKey;         // the green key's number: its spot and its key clip
    int nextFrame;        // the frame of `b2` its last frame shows (the other run)
    // After the first time, frame 1 plays from here (nullptr: the opening each time).
    const char* reprise = nullptr;
    int holdFrame = 0;  // stops here and plays from the arming frame (0: none)
  };
  static std::span<const Member> members();

  // The centre of the enlarged picture, and where it rests.
  static constexpr Point kPictureShown{246, 156};
  static constexpr Point kPictureRest{119, 91};
  // Where the green key grows to when taken.
  static constexpr Point kTaken{225, 92};

  KeyTrayRun(Clip& c, const Member& m);

 private:
  std::string spotName(int d) const;
  std::string keyName(int d) const;
  void arm();
  void disarm();
  void press(int d);
  void lift();
  void slideTo(int d);
  void funct();         // every key at rest
  void ovrFunc(int d);  // pointer over key spot d
  void outFunc(int d);  // pointer out of key spot d
  void ovrFunc2();      // pointer over the picture's spot
  void outFunc2();      // pointer out of it
  void greenKeyFun();   // a tap on the green key's spot

  const Member& m_;
  Glow glow_{};
  int shown_ = 0;         // what is pointed at: 0 nothing, 1..8 a key spot, kPicture the picture
  bool pressed_ = false;  // the pointing began with a press (a finger): the lift ends it
  static constexpr int kPicture = 9;
};

void registerBoxes(BehaviourRegistry& r);
// Binds more box sockets (the rows must outlive the registry).
void registerBoxes(BehaviourRegistry& r, std::span<const BoxSocket::Member> sockets);

}  // namespace he
