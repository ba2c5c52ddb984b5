#include "objects/sockets.h"

#include "objects/objects.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

namespace {

using S = Socket::Member;
using M = MyVar;
using R = RoomScene;

// Set by set, in the order of the items within the set.
const S kSockets[25] = {
    {"Symbol29_474", "ydoor.y1", &M::yball1_Hitted, &M::yballs, &R::yballCheck, 10},
    {"Symbol28_473", "ydoor.y2", &M::yball2_Hitted, &M::yballs, &R::yballCheck, 10},
    {"Symbol27_472", "ydoor.y3", &M::yball3_Hitted, &M::yballs, &R::yballCheck, 10},
    {"Symbol36_482", "gdoor.g1", &M::gball1_Hitted, &M::gballs, &R::gballsCheck, 10},
    {"Symbol37_483", "gdoor.g2", &M::gball2_Hitted, &M::gballs, &R::gballsCheck, 10},
    {"Symbol38_484", "gdoor.g3", &M::gball3_Hitted, &M::gballs, &R::gballsCheck, 10},
    {"Symbol2copy21_494", "rdoor.r1", &M::rball1_Hitted, &M::rballs, &R::rballsCheck, 15},
    {"Symbol2copy22_495", "rdoor.r2", &M::rball2_Hitted, &M::rballs, &R::rballsCheck, 15},
    {"Symbol2copy10_496", "rdoor.r3", &M::rball3_Hitted, &M::rballs, &R::rballsCheck, 15},
    {"Symbol75_536", "vdoor.v1", &M::vball1_Hitted, &M::vballs, &R::vballsCheck, 10},
    {"Symbol76_538", "vdoor.v2", &M::vball2_Hitted, &M::vballs, &R::vballsCheck, 10},
    {"Symbol77_539", "vdoor.v3", &M::vball3_Hitted, &M::vballs, &R::vballsCheck, 10},
    {"Symbol85_551", "ddoor.d1", &M::diamond1_Hitted, &M::diamonds, &R::diamondCheck, 10},
    {"Symbol85copy_552", "ddoor.d2", &M::diamond2_Hitted, &M::diamonds, &R::diamondCheck, 10},
    {"Symbol85copy2_553", "ddoor.d3", &M::diamond3_Hitted, &M::diamonds, &R::diamondCheck, 10},
    {"Symbol85copy3_554", "ddoor.d4", &M::diamond4_Hitted, &M::diamonds, &R::diamondCheck, 10},
    {"Symbol85copy5_555", "ddoor.d5", &M::diamond5_Hitted, &M::diamonds, &R::diamondCheck, 10},
    {"Symbol85copy6_556", "ddoor.d6", &M::diamond6_Hitted, &M::diamonds, &R::diamondCheck, 10},
    // On the red-arrow board, frame 2 of the box in its pop-up window.
    {"Symbol94copy_564", "b2Win.b2.a1", &M::redarr1_Hitted, &M::redarrows, &R::redarrCheck, 10},
    {"Symbol95copy_566", "b2Win.b2.a2", &M::redarr2_Hitted, &M::redarrows, &R::redarrCheck, 10},
    {"Symbol96copy_567", "b2Win.b2.a3", &M::redarr3_Hitted, &M::redarrows, &R::redarrCheck, 10},
    {"Symbol97copy_568", "b2Win.b2.a4", &M::redarr4_Hitted, &M::redarrows, &R::redarrCheck, 10},
    {"Symbol98copy_569", "b2Win.b2.a5", &M::redarr5_Hitted, &M::redarrows, &R::redarrCheck, 10},
    {"Symbol55copy_506", "kdoor.k1", &M::key1_Hitted, &M::key1, &R::key1Check, 30},
    {"Symbol59_509", "k2door.k21", &M::key2_Hitted, &M::key2, &R::key2Check, 23},
};

using C = SocketCopy::Member;

const C kCopies[19] = {
    {"retertre_431", &M::yball1_Hitted, 10, nullptr},
    {"fdgfgdfgdfg_430", &M::yball2_Hitted, 10, nullptr},
    {"gfhgh_428", &M::yball3_Hitted, 10, nullptr},
    {"hfghfgh_151", &M::gball1_Hitted, 10, nullptr},
    {"k_153", &M::gball2_Hitted, 10, nullptr},
    {"hgjgh_154", &M::gball3_Hitted, 10, nullptr},
    {"gfhfgh_336", &M::rball1_Hitted, 15, nullptr},
    {"Symbol2copy19_70", &M::rball2_Hitted, 15, nullptr},
    {"Symbol2copy9_339", &M::rball2_Hitted, 15, nullptr},
    {"Timeline_340", &M::rball3_Hitted, 15, nullptr},
    {"Symbol85copy7_119", &M::diamond1_Hitted, 10, nullptr},
    {"Symbol85copy8_122", &M::diamond2_Hitted, 10, nullptr},
    {"Symbol85copy9_123", &M::diamond3_Hitted, 10, nullptr},
    {"Symbol85copy10_124", &M::diamond4_Hitted, 10, nullptr},
    {"Symbol85copy11_125", &M::diamond5_Hitted, 10, nullptr},
    {"Symbol85copy12_126", &M::diamond6_Hitted, 10, nullptr},
    {"dfgfdg_163", &M::key1_Hitted, 30, nullptr},
    {"sd_171", &M::key2_Hitted, 23, nullptr},
    // The pillow pickup seen from the wall: the pillow moved, and the ball under it unless taken.
    {"ghj_330", &M::pillowMove, 23, &M::rball2_Taken},
};

}  // namespace

const Socket::Member (&Socket::members())[25] { return kSockets; }

Socket::Socket(Clip& c, const Member& m) : RoomObject(c), m_(m) {
  frameScript(1, [this] {
    clip().stop();
    if (*m_.placed) clip().gotoAndStop("end");
  });
  // Reached only by the use table's play, just after it set the placed flag.
  lockBetween(2, m_.lastFrame);
  frameScript(m_.lastFrame, [this] {
    clip().stop();
    if (!*m_.set) (scene().*m_.check)();
  });
}

const SocketCopy::Member (&SocketCopy::members())[19] { return kCopies; }

SocketCopy::SocketCopy(Clip& c, const Member& m) : Behaviour(c), m_(m) {
  frameScript(1, [this] {
    clip().stop();
    if (*m_.placed) clip().gotoAndStop("end");
  });
  frameScript(m_.lastFrame, [this] {
    clip().stop();
    if (m_.hideBall && *m_.hideBall)
      if (Clip* ball = get("rball2")) ball->setVisible(false);
  });
}

DiamondBoard::DiamondBoard(Clip& c) : Behaviour(c) {
  frameScript(1, [this] {
    clip().stop();
    if (MyVar::diamonds) clip().gotoAndStop(2);
  });
  frameScript(2, [this] { clip().stop(); });
}

void registerSockets(BehaviourRegistry& r) {
  for (const auto& m : kSockets)
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<Socket>(c, m); });
  for (const auto& m : kCopies)
    r.add(m.symbol, [&m](Clip& c) { return std::make_unique<SocketCopy>(c, m); });
  r.add<DiamondBoard>("Symbol86_550");
}

}  // namespace he
