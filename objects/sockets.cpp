#include "objects/sockets.h"

#include "objects/objects.h"
#include "scene/scene.h"
#include "state/MyVar.h"
#include "state/items.h"

namespace he {

namespace {

// Set by set, in the order of the items within the set; each socket completes its item's set.
// clang-format off
const Socket::Member kSockets[] = {
    {.symbol = "Symbol29_474", .item = "yball1", .lastFrame = 10},  // ydoor.y1
    {.symbol = "Symbol28_473", .item = "yball2", .lastFrame = 10},  // ydoor.y2
    {.symbol = "Symbol27_472", .item = "yball3", .lastFrame = 10},  // ydoor.y3
    {.symbol = "Symbol36_482", .item = "gball1", .lastFrame = 10},  // gdoor.g1
    {.symbol = "Symbol37_483", .item = "gball2", .lastFrame = 10},  // gdoor.g2
    {.symbol = "Symbol38_484", .item = "gball3", .lastFrame = 10},  // gdoor.g3
    {.symbol = "Symbol2copy21_494", .item = "rball1", .lastFrame = 15},  // rdoor.r1
    {.symbol = "Symbol2copy22_495", .item = "rball2", .lastFrame = 15},  // rdoor.r2
    {.symbol = "Symbol2copy10_496", .item = "rball3", .lastFrame = 15},  // rdoor.r3
    {.symbol = "Symbol75_536", .item = "vball1", .lastFrame = 10},  // vdoor.v1
    {.symbol = "Symbol76_538", .item = "vball2", .lastFrame = 10},  // vdoor.v2
    {.symbol = "Symbol77_539", .item = "vball3", .lastFrame = 10},  // vdoor.v3
    {.symbol = "Symbol85_551", .item = "diamond1", .lastFrame = 10},  // ddoor.d1
    {.symbol = "Symbol85copy_552", .item = "diamond2", .lastFrame = 10},  // ddoor.d2
    {.symbol = "Symbol85copy2_553", .item = "diamond3", .lastFrame = 10},  // ddoor.d3
    {.symbol = "Symbol85copy3_554", .item = "diamond4", .lastFrame = 10},  // ddoor.d4
    {.symbol = "Symbol85copy5_555", .item = "diamond5", .lastFrame = 10},  // ddoor.d5
    {.symbol = "Symbol85copy6_556", .item = "diamond6", .lastFrame = 10},  // ddoor.d6
    // On the red-arrow board, frame 2 of the box in its pop-up window.
    {.symbol = "Symbol94copy_564", .item = "redarr1", .lastFrame = 10},  // b2Win.b2.a1
    {.symbol = "Symbol95copy_566", .item = "redarr2", .lastFrame = 10},  // b2Win.b2.a2
    {.symbol = "Symbol96copy_567", .item = "redarr3", .lastFrame = 10},  // b2Win.b2.a3
    {.symbol = "Symbol97copy_568", .item = "redarr4", .lastFrame = 10},  // b2Win.b2.a4
    {.symbol = "Symbol98copy_569", .item = "redarr5", .lastFrame = 10},  // b2Win.b2.a5
    {.symbol = "Symbol55copy_506", .item = "key1", .lastFrame = 30},  // kdoor.k1
    {.symbol = "Symbol59_509", .item = "key2", .lastFrame = 23},  // k2door.k21
};
// clang-format on

// clang-format off
const SocketCopy::Member kCopies[] = {
    {.symbol = "retertre_431", .item = "yball1", .lastFrame = 10},
    {.symbol = "fdgfgdfgdfg_430", .item = "yball2", .lastFrame = 10},
    {.symbol = "gfhgh_428", .item = "yball3", .lastFrame = 10},
    {.symbol = "hfghfgh_151", .item = "gball1", .lastFrame = 10},
    {.symbol = "k_153", .item = "gball2", .lastFrame = 10},
    {.symbol = "hgjgh_154", .item = "gball3", .lastFrame = 10},
    {.symbol = "gfhfgh_336", .item = "rball1", .lastFrame = 15},
    {.symbol = "Symbol2copy19_70", .item = "rball2", .lastFrame = 15},
    {.symbol = "Symbol2copy9_339", .item = "rball2", .lastFrame = 15},
    {.symbol = "Timeline_340", .item = "rball3", .lastFrame = 15},
    {.symbol = "Symbol85copy7_119", .item = "diamond1", .lastFrame = 10},
    {.symbol = "Symbol85copy8_122", .item = "diamond2", .lastFrame = 10},
    {.symbol = "Symbol85copy9_123", .item = "diamond3", .lastFrame = 10},
    {.symbol = "Symbol85copy10_124", .item = "diamond4", .lastFrame = 10},
    {.symbol = "Symbol85copy11_125", .item = "diamond5", .lastFrame = 10},
    {.symbol = "Symbol85copy12_126", .item = "diamond6", .lastFrame = 10},
    {.symbol = "dfgfdg_163", .item = "key1", .lastFrame = 30},
    {.symbol = "sd_171", .item = "key2", .lastFrame = 23},
    // The pillow pickup seen from the wall: the pillow moved, and the ball under it unless taken.
    {.symbol = "ghj_330", .flag = &MyVar::pillowMove, .lastFrame = 23, .hides = "rball2"},
};
// clang-format on

}  // namespace

std::span<const Socket::Member> Socket::members() { return kSockets; }

Socket::Socket(Clip& c, const Member& m)
    : RoomObject(c), m_(m), placed_(*item(m.item).hitted), set_(item(m.item).set) {
  frameScript(1, [this] {
    clip().stop();
    if (placed_) clip().gotoAndStop("end");
  });
  // Reached only by the use table's play, just after it set the placed flag.
  lockBetween(2, m_.lastFrame);
  frameScript(m_.lastFrame, [this] {
    clip().stop();
    if (!*setFlag(set_)) scene().checkSet(set_);
  });
}

std::span<const SocketCopy::Member> SocketCopy::members() { return kCopies; }

SocketCopy::SocketCopy(Clip& c, const Member& m)
    : Behaviour(c), m_(m), placed_(m.flag ? *m.flag : *item(m.item).hitted) {
  frameScript(1, [this] {
    clip().stop();
    if (placed_) clip().gotoAndStop("end");
  });
  frameScript(m_.lastFrame, [this] {
    clip().stop();
    if (m_.hides && *item(m_.hides).taken)
      if (Clip* child = get(m_.hides)) child->setVisible(false);
  });
}

DiamondBoard::DiamondBoard(Clip& c) : Behaviour(c) {
  frameScript(1, [this] {
    clip().stop();
    if (MyVar::diamonds) clip().gotoAndStop(2);
  });
  frameScript(2, [this] { clip().stop(); });
}

void registerSockets(BehaviourRegistry& r, std::span<const Socket::Member> sockets,
                     std::span<const SocketCopy::Member> copies) {
  // A row that names no item, or an item of no set, fails here, at start.
  for (const auto& m : sockets) {
    if (!setFlag(item(m.item).set))
      throw std::out_of_range(std::string(m.item) + " completes no set");
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<Socket>(c, m); });
  }
  for (const auto& m : copies) {
    if (!m.flag) item(m.item);
    if (m.hides) item(m.hides);
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<SocketCopy>(c, m); });
  }
}

void registerSockets(BehaviourRegistry& r) {
  registerSockets(r, kSockets, kCopies);
  r.add<DiamondBoard>("Symbol86_550");
}

}  // namespace he
