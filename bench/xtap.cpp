// Taps a window the way a player's mouse does (XTest), and times each tap to the game's present
// that followed it (the game writes when each present ended to HE_PRESENT_LOG, CLOCK_MONOTONIC).
//
//   xtap WINDOW LOG POINTS [SETTLE_MS]
//
// POINTS has one "X Y LABEL" a line (window pixels) or "wait MS". Each tap: the pointer moves
// there, the log is read to its end, then press and release; the first present after the press
// that answers the release ends the tap ("tap LABEL MICROSECONDS WORK SHARP", WORK the game's own
// time on that frame from its wake-up, SHARP the time to the first present that answers it with
// every picture sharp, or "none"; or "tap LABEL none" when none came within two seconds). The
// game's log says which release the stage's picture of each present answers (its fifth column,
// see PlayedLoop::logPresent; the sixth: with every picture sharp, none stretched from its
// preview): a present of a picture from before the tap (a video frame over a frame held back for
// its pictures) does not end it. A log without those columns (the bare program's) ends the tap
// at its first present. The settle time runs from the first answer.
// Between taps SETTLE_MS (default 600) let the view's own animations end.
// "drag X1 Y1 X2 Y2 STEPS LABEL [back]" presses at the first point, moves in STEPS motions a
// frame apart, releases at the second (with "back": moves back to the first in as many again and
// releases there), and prints each present's frame work in that time ("frame LABEL MICROSECONDS"
// from the log's second column). A drag from a point to itself holds the press STEPS frames.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

unsigned long long now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000000ull +
         static_cast<unsigned long long>(ts.tv_nsec) / 1000ull;
}

struct Present {
  unsigned long long at, work;
  unsigned long long answers;  // the release the picture answers (the log's fifth column), or 0
  unsigned long long sharp;    // the same with every picture sharp (the sixth), or 0
  bool told;                   // the log has the fifth column
  bool toldSharp;              // and the sixth
};

// The presents logged since `offset` (moved on past them).
std::vector<Present> readNew(const char* path, std::streamoff& offset) {
  std::vector<Present> out;
  std::ifstream f(path);
  f.seekg(offset);
  std::string line;
  while (std::getline(f, line)) {
    if (f.eof()) break;  // a line still being written
    offset = f.tellg();
    std::istringstream in(line);
    Present p{};
    unsigned long long px = 0;
    int video = 0;
    if (!(in >> p.at >> p.work)) continue;
    p.told = static_cast<bool>(in >> px >> video >> p.answers);
    p.toldSharp = p.told && static_cast<bool>(in >> p.sharp);
    out.push_back(p);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: xtap WINDOW LOG POINTS [SETTLE_MS]\n");
    return 64;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 3;
  Window win = std::strtoul(argv[1], nullptr, 0);
  const char* log = argv[2];
  int settle = argc > 4 ? std::atoi(argv[4]) : 600;
  std::ifstream points(argv[3]);
  std::streamoff offset = 0;
  auto toRoot = [&](int x, int y, int& rx, int& ry) {
    Window child;
    XTranslateCoordinates(d, win, DefaultRootWindow(d), x, y, &rx, &ry, &child);
  };
  auto move = [&](int x, int y) {
    int rx, ry;
    toRoot(x, y, rx, ry);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    XFlush(d);
  };
  std::string line;
  while (std::getline(points, line)) {
    std::istringstream in(line);
    std::string first;
    if (!(in >> first)) continue;
    if (first == "wait") {
      int ms = 0;
      in >> ms;
      usleep(static_cast<useconds_t>(ms) * 1000);
      continue;
    }
    if (first == "drag") {
      int x1, y1, x2, y2, steps;
      std::string label, back;
      in >> x1 >> y1 >> x2 >> y2 >> steps >> label >> back;
      move(x1, y1);
      usleep(100000);
      readNew(log, offset);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XFlush(d);
      for (int i = 1; i <= steps; ++i) {
        usleep(16667);
        move(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
      }
      if (back == "back")
        for (int i = steps - 1; i >= 0; --i) {
          usleep(16667);
          move(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
        }
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XFlush(d);
      usleep(100000);
      for (const auto& p : readNew(log, offset))
        std::printf("frame %s %llu\n", label.c_str(), p.work);
      usleep(static_cast<useconds_t>(settle) * 1000);
      continue;
    }
    int x = std::atoi(first.c_str()), y = 0;
    std::string label;
    in >> y >> label;
    move(x, y);
    usleep(60000);
    readNew(log, offset);
    unsigned long long t0 = now();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    long long took = -1, sharp = -1;
    unsigned long long work = 0;
    while (now() - t0 < 2000000ull && (took < 0 || sharp < 0)) {
      for (const auto& p : readNew(log, offset)) {
        if (p.at < t0) continue;
        if ((!p.told || p.answers >= t0) && took < 0) {
          took = static_cast<long long>(p.at - t0);
          work = p.work;
        }
        if ((!p.toldSharp || p.sharp >= t0) && (!p.told || p.answers >= t0) && sharp < 0)
          sharp = static_cast<long long>(p.at - t0);
      }
      if (took < 0 || sharp < 0) usleep(200);
    }
    if (took < 0)
      std::printf("tap %s none\n", label.c_str());
    else if (sharp < 0)
      std::printf("tap %s %lld %llu none\n", label.c_str(), took, work);
    else
      std::printf("tap %s %lld %llu %lld\n", label.c_str(), took, work, sharp);
    std::fflush(stdout);
    long long since = took < 0 ? 0 : static_cast<long long>(now() - t0) - took;
    long long rest = static_cast<long long>(settle) * 1000 - since;
    if (rest > 0) usleep(static_cast<useconds_t>(rest));
  }
  XCloseDisplay(d);
  return 0;
}
