#include "objects/key_door.h"

#include "app/shell.h"
#include "objects/objects.h"
#include "scene/scene.h"
#include "state/MyVar.h"
#include "state/items.h"

namespace he {

namespace {

using K = KeyDoorPart::Kind;

// clang-format off
const KeyDoorPart::Member kParts[] = {
    // The key door in "f38".
    {.symbol = "Symbol122copy3_626", .kind = K::Keyhole, .live = true, .key = "bluekey", .rod = &MyVar::rod1_Move, .rodName = "d1", .lastFrame = 32},
    {.symbol = "Symbol18_625", .kind = K::Keyhole, .live = true, .key = "redkey", .rod = &MyVar::rod2_Move, .rodName = "d2", .lastFrame = 30},
    {.symbol = "Symbol125_624", .kind = K::Keyhole, .live = true, .key = "greenkey", .rod = &MyVar::rod3_Move, .rodName = "d3", .lastFrame = 36},
    {.symbol = "Symbol120_620", .kind = K::Rod, .live = true, .key = "bluekey", .rod = &MyVar::rod1_Move, .lastFrame = 35},
    {.symbol = "Symbol120copy_621", .kind = K::Rod, .live = true, .key = "redkey", .rod = &MyVar::rod2_Move, .lastFrame = 35},
    {.symbol = "Symbol120copy2_622", .kind = K::Rod, .live = true, .key = "greenkey", .rod = &MyVar::rod3_Move, .lastFrame = 35},
    {.symbol = "Symbol127_623", .kind = K::Lever, .live = true, .lastFrame = 28},
    // The final door of "main": md.md1.md2.
    {.symbol = "Symbol130_198", .kind = K::Exit, .live = true, .lastFrame = 19},
    // The key door again, small, in "main": display copies.
    {.symbol = "Symbol122copy2_189", .kind = K::Keyhole, .key = "bluekey", .rod = &MyVar::rod1_Move, .rodName = "d1", .lastFrame = 32},
    {.symbol = "Symbol18copy2_192", .kind = K::Keyhole, .key = "redkey", .rod = &MyVar::rod2_Move, .rodName = "d2", .lastFrame = 30},
    {.symbol = "o_195", .kind = K::Keyhole, .key = "greenkey", .rod = &MyVar::rod3_Move, .rodName = "d3", .lastFrame = 36},
    {.symbol = "Symbol120copy3_181", .kind = K::Rod, .key = "bluekey", .rod = &MyVar::rod1_Move, .lastFrame = 35},
    {.symbol = "Symbol120copy4_183", .kind = K::Rod, .key = "redkey", .rod = &MyVar::rod2_Move, .lastFrame = 35},
    {.symbol = "Symbol120copy5_184", .kind = K::Rod, .key = "greenkey", .rod = &MyVar::rod3_Move, .lastFrame = 35},
    {.symbol = "Symbol127copy_185", .kind = K::Lever, .lastFrame = 28},  // nothing starts it
};
// clang-format on

}  // namespace

std::span<const KeyDoorPart::Member> KeyDoorPart::members() { return kParts; }

KeyDoorPart::KeyDoorPart(Clip& c, const Member& m)
    : RoomObject(c), m_(m), key_(m.key ? item(m.key).hitted : nullptr) {
  frameScript(1, [this] {
    clip().stop();
    if (!key_ || !*key_) return;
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
        case K::Keyhole:
          keyholeEnd();
          break;
        case K::Rod:
          rodEnd();
          break;
        case K::Lever:
          scene().showView("main");
          break;
        case K::Exit:
          exitEnd();
          break;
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

void registerKeyDoor(BehaviourRegistry& r, std::span<const KeyDoorPart::Member> parts) {
  for (const auto& m : parts) {
    if (m.key) item(m.key);  // a row that names no item fails here, at start
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<KeyDoorPart>(c, m); });
  }
}

void registerKeyDoor(BehaviourRegistry& r) { registerKeyDoor(r, kParts); }

}  // namespace he
