// The driver's commands, one row each: the form a line takes, what it does, and the README's
// description of it (the README's table is written from these rows; tests/game/driver_test.cpp
// checks that it is). A new command is one row here.
#include <cstdio>

#include "../host.h"
#include "../stage.h"
#include "../text_field.h"
#include "runner.h"

namespace he::driver {
namespace {

using C = const ScriptCommand&;

// Reads the pair that starts at index i, so for "swipe X1 Y1 X2 Y2" at(c, 0) is the beginning and
// at(c, 2) the end. The caller must know that both numbers are there.
Point at(C c, size_t i) { return {c.numbers[i], c.numbers[i + 1]}; }

// `type`'s text: "\b" is backspace and "\\" a backslash; no other escapes.
void checkEscapes(C c) {
  const std::string& text = c.tail;
  if (text.empty()) fail("\"type\" takes a text");
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash takes the character after it along, so a pair is judged once: in `\\b` the first
    // backslash escapes the second, and the b is an ordinary letter.
    if (text[i] != '\\') continue;
    // The index moves on to the escaped character here, and the end has to be ruled out before
    // that character is read. For `a\` the index goes from 1 to 2, which is the size, and the line
    // fails.
    if (++i == text.size())
      fail("type: the \\ at the end of the text escapes nothing (\\\\ types a backslash)");
    if (text[i] != 'b' && text[i] != '\\')
      fail("type: \\b is backspace and \\\\ a backslash; \"\\" + std::string(1, text[i]) +
           "\" is neither");
  }
}

// Sends the text to the stage one character at a time, in order, so a backspace removes what was
// typed before it. It reports no bad escapes itself and relies on checkEscapes, which sits in the
// same row of the table, having accepted the text.
void type(Runner& r, C c) {
  const std::string& text = c.tail;
  for (size_t i = 0; i < text.size(); ++i) {
    // The index moves past a backslash only when there is one, since && stops at the first false
    // test. After `\\` it rests on the second backslash, which the else branch then types; after
    // `\b` the backspace is sent and nothing is typed.
    if (text[i] == '\\' && text[++i] == 'b')
      r.stage().keyDown(Key::Backspace);
    else
      r.stage().textInput(std::string(1, text[i]));
  }
}

// Back goes through backAction, with the lifecycle at hand, because it may end the game; the other
// keys go straight to the stage. Search is what remains when no other word matches, so a word
// added to the row's form needs its own test here.
void key(Runner& r, C c) {
  const std::string& k = c.args[0];
  if (k == "back")
    backAction(r.stage(), r.target().lifecycle());
  else
    r.stage().keyDown(k == "menu" ? Key::Menu : k == "tab" ? Key::Tab : Key::Search);
}

// Serves both "touch down" and "touch move", told apart by the verb, which holds both words. The
// finger's state is read before the event is sent, so a second down for the same finger fails the
// script instead of reaching the target.
void touch(Runner& r, C c) {
  int f = static_cast<int>(c.numbers[0]);
  bool down = r.target().fingers().at(f).has_value();
  if (c.verb == "touch down" && down) fail("finger " + c.args[0] + " is already down");
  // The point this returns is not used, unlike in lift, because a move takes its new position from
  // the line itself.
  if (c.verb == "touch move") r.fingerAt(f, c.args[0]);
  // The finger comes first among the numbers and the position after it: "touch down 2 100 50" puts
  // finger 2 at (100, 50).
  r.finger(c.verb == "touch down" ? TouchPhase::Down : TouchPhase::Move, f, c.numbers[1],
           c.numbers[2]);
}

// The form gives no position, so the finger goes up at the point fingerAt holds for it, and the
// release adds no movement of its own.
void lift(Runner& r, C c) {
  int f = static_cast<int>(c.numbers[0]);
  Point p = r.fingerAt(f, c.args[0]);
  r.finger(TouchPhase::Up, f, p.x, p.y);
}

// Whether the game has exited is tested first, so that a game still running gets its own message
// instead of a comparison of codes. The codes are compared as text: "07" does not match an exit
// code of 7.
void expectExit(Runner& r, C c) {
  const HostLifecycle& life = r.target().lifecycle();
  const std::string& code = c.args[0];
  if (!life.exited) fail("expected exit " + code + ", but the game still runs");
  if (std::to_string(life.exitCode) != code)
    fail("expected exit " + code + ", found exit " + std::to_string(life.exitCode));
}

void expectView(Runner& r, C c) {
  // An empty result means that there is no room scene. It must be ruled out before the value is
  // read below, and it fails even though no label could have matched.
  auto v = r.target().probe().view();
  if (!v) fail("expected view " + c.args[0] + ", but there is no room scene");
  if (*v != c.args[0]) fail("expected view " + c.args[0] + ", found " + *v);
}

void expectFlag(Runner& r, C c) {
  // An empty result means that the name is unknown, which is reported apart from a wrong value so
  // that a misspelt name in a script is easy to tell.
  auto v = r.target().probe().flag(c.args[0]);
  if (!v) fail("no world-state field " + c.args[0]);
  if (!matches(*v, c.args[1]))
    fail("expected flag " + c.args[0] + " " + c.args[1] + ", found " + show(*v));
}

void expectText(Runner& r, C c) {
  Clip& clip = r.need(c.args[0]);
  if (!clip.text()) fail(c.args[0] + " is not a text field");
  // The wanted text is the tail of the line, not a single argument, and the match is exact,
  // capitals and spaces included.
  if (clip.text()->text() != c.tail)
    fail("expected text \"" + c.tail + "\" in " + c.args[0] + ", found \"" + clip.text()->text() +
         "\"");
}

void expectFrame(Runner& r, C c) {
  Clip& clip = r.need(c.args[0]);
  const std::string& want = c.args[1];
  // A word made of digits alone is a frame number and anything else a label: "12" is compared with
  // the current frame, "f7" with the label. A label that consists of digits therefore cannot be
  // asked for. Numbers are compared as text, so "07" does not match frame 7.
  bool isNum = want.find_first_not_of("0123456789") == std::string::npos;
  if (isNum ? std::to_string(clip.currentFrame()) != want : clip.frameLabel() != want)
    fail("expected " + c.args[0] + " at frame " + want + ", found frame " +
         std::to_string(clip.currentFrame()) +
         (clip.frameLabel().empty() ? "" : " \"" + clip.frameLabel() + "\""));
}

// Each run function gets the line already taken apart: args holds its words as text, numbers the
// numeric ones, and tail the free text at its end. A numeric word can be in both, as in "expect
// hint LEVEL", where numbers[0] is compared and args[0] goes into the message. Rows that leave out
// check or asksHelp get the defaults of those fields, so a command that needs either must set it.
const Command kCommands[] = {
    {.form = "tap PATH",
     .run = [](Runner& r, C c) { r.tap(r.inside(c.args[0])); },
     .help =
         "a tap at a point inside the drawn shape of the object (its centre when that hits it)"},
    {.form = "point PATH",
     .run =
         [](Runner& r, C c) {
           // Takes its point from the same call as the `tap` row, which is what keeps the printed
           // point and the tapped one in agreement.
           Point p = r.inside(c.args[0]);
           std::printf("point %s %.1f %.1f\n", c.args[0].c_str(), p.x, p.y);
           // Output to a pipe is usually buffered, so without the flush a program waiting for this
           // line might not see it until much later.
           std::fflush(stdout);
         },
     .help = "prints `point PATH X Y`: the stage point a `tap PATH` would use (for benchmarks that "
             "click in a "
             "real window)"},
    {.form = "tapat X Y",
     .run = [](Runner& r, C c) { r.tap(at(c, 0)); },
     .help = "a tap at stage coordinates"},
    {.form = "press PATH",
     .run =
         [](Runner& r, C c) {
           Point p = r.inside(c.args[0]);
           // The pointer is brought to the point before it goes down there. It then stays down: a
           // `release` later in the script lifts it wherever `move` lines have taken it by then.
           r.stage().pointerMove(p.x, p.y);
           r.stage().pointerDown(p.x, p.y);
         },
     .help = "pointer down inside PATH"},
    {.form = "release",
     .run = [](Runner& r, C) { r.stage().pointerUp(r.stage().pointer().x, r.stage().pointer().y); },
     .help = "pointer up where the pointer is"},
    {.form = "move X Y",
     .run = [](Runner& r, C c) { r.stage().pointerMove(c.numbers[0], c.numbers[1]); },
     .help = "moves the pointer"},
    {.form = "drag PATH TOPATH",
     .run = [](Runner& r, C c) { r.drag(c, Pointer::Stage); },
     .help = "press inside PATH, move in steps (a frame each) to TOPATH's centre, release"},
    {.form = "mousedrag PATH TOPATH",
     .run = [](Runner& r, C c) { r.drag(c, Pointer::Mouse); },
     .help = "the same drag made of the window system's own mouse events, which the SDL host "
             "handles like a "
             "player's (in a window; headless it is `drag`)"},
    {.form = "swipe X1 Y1 X2 Y2",
     .run = [](Runner& r, C c) { r.swipe(at(c, 0), at(c, 2)); },
     .help = "touch begins at (X1,Y1), ends at (X2,Y2)"},
    {.form = "touch down F X Y",
     .run = touch,
     .help = "finger F touches stage (X,Y): in a window SDL's own finger events, which the SDL "
             "host maps like a touch screen's; headless the same mapping straight to the stage. "
             "The first finger down is the pointer until it lifts; the others move nothing, but "
             "two fingers held still together for half a second are the reveal "
             "(`platform/touch.h`)"},
    {.form = "touch move F X Y",
     .run = touch,
     .help = "finger F, which is down, moves to stage (X,Y)"},
    {.form = "touch up F", .run = lift, .help = "finger F lifts where it is"},
    {.form = "touchtap PATH",
     .run =
         [](Runner& r, C c) {
           // Comes before the events because they use finger 1, which must not be mixed up with a
           // touch the script still holds. Down and up share one point, so the touch has no
           // travel.
           r.oneFinger();
           Point p = r.inside(c.args[0]);
           r.finger(TouchPhase::Down, 1, p.x, p.y);
           r.finger(TouchPhase::Up, 1, p.x, p.y);
         },
     .help = "`tap` made of finger 1's events (no finger may be down)"},
    {.form = "touchdrag PATH TOPATH",
     .run = [](Runner& r, C c) { r.drag(c, Pointer::Finger); },
     .help = "`drag` made of finger 1's events (no finger may be down)"},
    {.form = "touchswipe X1 Y1 X2 Y2",
     .run = [](Runner& r, C c) { r.swipeFinger(at(c, 0), at(c, 2)); },
     .help = "`swipe` made of finger 1's events (no finger may be down)"},
    {.form = "key back|menu|search|tab",
     .run = key,
     .help = "a hardware key; an unconsumed back leaves the game; tab moves the focus to the next "
             "input field"},
    {.form = "type TEXT",
     .run = type,
     .help =
         "types into the focused field (`\\b` is backspace, `\\\\` a backslash; no other escapes)",
     .check = checkEscapes},
    {.form = "deactivate",
     .run = [](Runner& r, C) { r.stage().setActive(false); },
     .help = "the application loses the foreground"},
    {.form = "activate",
     .run = [](Runner& r, C) { r.stage().setActive(true); },
     .help = "the application regains the foreground"},
    {.form = "resize W H",
     .run =
         [](Runner& r, C c) {
           // The numbers are floating-point and the casts drop any fraction, so a width of 640.9
           // becomes 640.
           r.target().resize(static_cast<int>(c.numbers[0]), static_cast<int>(c.numbers[1]));
         },
     .help = "the stage changes size"},
    {.form = "wait MS",
     .run = [](Runner& r, C c) { r.target().step(c.numbers[0]); },
     .help = "advances the clock (display frames at the content's rate)"},
    {.form = "frames N",
     .run = [](Runner& r, C c) { r.target().step(c.numbers[0] * r.stage().frameMs()); },
     .help = "advances the clock by N display frames"},
    {.form = "present",
     .run = [](Runner& r, C) { r.target().present(); },
     .help = "draws and presents a frame, as a window would (for benchmarks)"},
    {.form = "shot FILE",
     .run =
         [](Runner& r, C c) {
           check(r.target().shot(c.args[0]), "could not write the shot " + c.args[0] + ": ");
         },
     .help = "saves a PNG of the stage, whole or not at all; a file that cannot be written fails "
             "the script"},
    {.form = "view LABEL",
     .run = [](Runner& r, C c) { check(r.target().probe().showView(c.args[0])); },
     .help = "for content authors and galleries: shows a view of the room scene directly"},
    {.form = "screen LABEL",
     .run = [](Runner& r, C c) { check(r.target().probe().showScreen(c.args[0])); },
     .help = "for content authors and galleries: shows a screen of the shell directly"},
    {.form = "set NAME VALUE",
     .run = [](Runner& r, C c) { check(r.target().probe().setFlag(c.args[0], c.args[1])); },
     .help = "for content authors and galleries: sets a world-state field (`true`/`false`/whole "
             "number)"},
    {.form = "give ICON",
     .run = [](Runner& r, C c) { check(r.target().probe().give(c.args[0])); },
     .help = "for content authors and galleries: puts an icon of the bar into the strip, its item "
             "taken"},
    {.form = "hint",
     .run = [](Runner& r, C c) { r.help(c); },
     .help = "asks for the next level of the hint as a player does: whatever panel is open closes, "
             "the help "
             "button, then the menu's \"Hint\"",
     .asksHelp = true},
    {.form = "play hint",
     .run = [](Runner& r, C c) { r.help(c); },
     .help = "does what the hint's last level describes (with no hint shown, the step it would "
             "name), through "
             "taps, drags and typing, walking there by arrows and hotspots first; with nothing to "
             "do yet it "
             "watches half a second. A script of `play hint` lines wins the game from any state",
     .asksHelp = true},
    {.form = "reveal",
     .run = [](Runner& r, C c) { r.help(c); },
     .help = "the help menu's reveal, as `hint` reaches it: every spot of the view that takes a "
             "tap or a drop "
             "glows for two seconds (`expect field gameAll.games revealed N` counts them)",
     .asksHelp = true},
    {.form = "expect hint LEVEL",
     .run =
         [](Runner& r, C c) {
           int level = r.target().probe().hintLevel();
           // The levels are compared as whole numbers, while the message repeats the level as the
           // script wrote it.
           if (level != static_cast<int>(c.numbers[0]))
             fail("expected hint " + c.args[0] + ", found hint " + std::to_string(level));
         },
     .help = "the level of the hint shown"},
    {.form = "expect screen LABEL",
     .run =
         [](Runner& r, C c) {
           std::string s = r.target().probe().screen();
           // A screen without a label comes back as an empty string, which the message spells out;
           // otherwise it would end in nothing after "found".
           if (s != c.args[0])
             fail("expected screen " + c.args[0] + ", found " + (s.empty() ? "(no label)" : s));
         },
     .help = "the shell's screen (`start`, `ins`, `how`, `game`, `cong`)"},
    {.form = "expect view LABEL",
     .run = expectView,
     .help = "the room scene's view (`main`, `f7`, ...); fails when there is no room scene"},
    {.form = "expect flag NAME VALUE",
     .run = expectFlag,
     .help = "a world-state field (`true`/`false`/number)"},
    {.form = "expect visible PATH true|false",
     .run =
         [](Runner& r, C c) {
           bool v = Runner::onScreen(r.need(c.args[0]));
           // Just the word "true" asks for a visible object; any other word counts as false. The
           // same holds for "shown" in `expect keyboard`.
           if ((c.args[1] == "true") != v)
             fail("expected " + c.args[0] + " visible " + c.args[1] + ", found " +
                  (v ? "true" : "false"));
         },
     .help = "on screen: the object and all its ancestors visible"},
    {.form = "expect text PATH TEXT", .run = expectText, .help = "a text field's text"},
    {.form = "expect strip ICON ...",
     .run = [](Runner& r, C c) { r.expectStrip(c.args); },
     .help = "the inventory strip in order (nothing after `strip`: empty)"},
    {.form = "expect field PATH NAME VALUE",
     .run = [](Runner& r, C c) { r.expectField(c); },
     .help = "a field of the behaviour at PATH, else a property (`x`, `y`, `scaleX`, `scaleY`, "
             "`alpha`, "
             "`rotation`, `visible`)"},
    {.form = "expect frame PATH FRAME",
     .run = expectFrame,
     .help = "a clip's current frame (a number), or the label on it"},
    {.form = "expect sound ID",
     .run = [](Runner& r, C c) { r.expectSound(c.tail); },
     .help = "the effect ID was played since the previous `expect sound`"},
    {.form = "expect opened URL ...",
     .run = [](Runner& r, C c) { r.expectOpened(c.args); },
     .help = "exactly these addresses, in order, were opened in the browser since the previous "
             "`expect opened` "
             "(nothing after `opened`: none)"},
    {.form = "expect music playing|stopped",
     .run = [](Runner& r, C c) { r.expectMusic(c.args[0] == "playing"); },
     .help = "whether the music loop plays"},
    {.form = "expect keyboard shown|hidden",
     .run =
         [](Runner& r, C c) {
           bool shown = r.target().textInputShown();
           if (shown != (c.args[0] == "shown"))
             fail("expected keyboard " + c.args[0] + ", found " + (shown ? "shown" : "hidden"));
         },
     .help = "whether the platform takes text (in a window: SDL's text input, which raises a touch "
             "screen's "
             "keyboard; headless: a field has the focus)"},
    {.form = "expect exit CODE",
     .run = expectExit,
     .help = "the game exited with CODE (the only command allowed after an exit)"},
};

}  // namespace

// The span refers to the table itself, which lives as long as the program, so callers may keep it.
// Its length comes from the array, so a new row needs no count changed.
std::span<const Command> commands() { return kCommands; }

}  // namespace he::driver
