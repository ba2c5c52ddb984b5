#include "objects/key_door.h"

#include "app/shell.h"
#include "objects/objects.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

namespace {

using K = KeyDoorPart::Kind;
using M = MyVar;
constexpr bool kLive = true, kCopy = false;

const KeyDoorPart::Member kParts[15] = {
    // The key door in "f38".
    {"Symbol122copy3_626", K::Keyhole, kLive, &M::bluekey_Hitted, &M::rod1_Move, "d1", 32},
    {"Symbol18_625", K::Keyhole, kLive, &M::redkey_Hitted, &M::rod2_Move, "d2", 30},
    {"Symbol125_624", K::Keyhole, kLive, &M::greenkey_Hitted, &M::rod3_Move, "d3", 36},
    {"Symbol120_620", K::Rod, kLive, &M::bluekey_Hitted, &M::rod1_Move, nullptr, 35},
    {"Symbol120copy_621", K::Rod, kLive, &M::redkey_Hitted, &M::rod2_Move, nullptr, 35},
    {"Symbol120copy2_622", K::Rod, kLive, &M::greenkey_Hitted, &M::rod3_Move, nullptr, 35},
    {"Symbol127_623", K::Lever, kLive, nullptr, nullptr, nullptr, 28},
    // The final door of "main": md.md1.md2.
    {"Symbol130_198", K::Exit, kLive, nullptr, nullptr, nullptr, 19},
    // The key door again, small, in "main".
    {"Symbol122copy2_189", K::Keyhole, kCopy, &M::bluekey_Hitted, &M::rod1_Move, "d1", 32},
    {"Symbol18copy2_192", K::Keyhole, kCopy, &M::redkey_Hitted, &M::rod2_Move, "d2", 30},
    {"o_195", K::Keyhole, kCopy, &M::greenkey_Hitted, &M::rod3_Move, "d3", 36},
    {"Symbol120copy3_181", K::Rod, kCopy, &M::bluekey_Hitted, &M::rod1_Move, nullptr, 35},
    {"Symbol120copy4_183", K::Rod, kCopy, &M::redkey_Hitted, &M::rod2_Move, nullptr, 35},
    {"Symbol120copy5_184", K::Rod, kCopy, &M::greenkey_Hitted, &M::rod3_Move, nullptr, 35},
    {"Symbol127copy_185", K::Lever, kCopy, nullptr, nullptr, nullptr, 28},  // nothing starts it
};

}  // namespace

const KeyDoorPart::Member (&KeyDoorPart::members())[15] { return kParts; }

KeyDoorPart::KeyDoorPart(Clip& c, const Member& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] {
    clip().stop();
    if (!m_.key || !*m_.key) return;
    // A rod whose key is in but which has not finished moving (its view was left) moves again.
    if (m_.kind == K::Rod && !*m_.rod)
      clip().gotoAndPlay(2);
    else
      clip().gotoAndStop("end");
  });
  if (m_.live) lockBetween(2, m_.lastFrame);
  if (m_.kind == K::Exit) {
    frameScript(2, [this] {
      if (SoundService* s = stage().services().sound) s->stopAll();
      if (Clip* right = scene().clip().need("rightbtn")) right->setVisible(false);
    });
  }
  if (m_.live || m_.kind == K::Keyhole || m_.kind == K::Rod) {
    frameScript(m_.lastFrame, [this] {
      clip().stop();
      switch (m_.kind) {
        case K::Keyhole: keyholeEnd(); break;
        case K::Rod: rodEnd(); break;
        case K::Lever: scene().showView("main"); break;
        case K::Exit: exitEnd(); break;
      }
    });
  }
}

void KeyDoorPart::keyholeEnd() {
  Clip* door = clip().parent();
  Clip* rod = door ? door->need(m_.rodName) : nullptr;
  if (!rod) return;
  if (!m_.live)
    rod->gotoAndStop("end");
  else if (!*m_.rod)
    rod->gotoAndPlay(2);
  else
    rod->gotoAndStop(1);  // its set-up shows it drawn back
}

void KeyDoorPart::rodEnd() {
  *m_.rod = true;
  if (m_.live && !MyVar::keys) scene().keysCheck();
}

// The game ends once: only while the scene is still the shell's game (ending it takes the scene,
// and this clip with it, off the stage).
void KeyDoorPart::exitEnd() {
  if (!clip().onStage()) return;
  RoomScene& s = scene();
  if (s.shell().clip().frameLabel() != "game") return;
  s.callCong();
}

void registerKeyDoor(BehaviourRegistry& r) {
  for (const auto& m : kParts)
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<KeyDoorPart>(c, m); });
}

}  // namespace he
