/*
 * Binds the game's behaviours to their content symbols and packs what the host needs to start the
 * game into one binding. Registration passes a single registry through the scene, object,
 * catalogue and walkthrough layers after adding the root, shell, volume panel and intro. The probe
 * answers the automation driver by looking clips up on the stage at the time of each request, so
 * room requests succeed only while the room scene is on stage. World-state fields are read and
 * written through MyVar by name and need no scene.
 */
#include "game/game.h"

#include <charconv>

#include "app/intro.h"
#include "app/root.h"
#include "app/shell.h"
#include "app/volume_panel.h"
#include "game/content_needs.h"
#include "objects/objects.h"
#include "panels/catalogue.h"
#include "panels/walkthrough.h"
#include "scene/help.h"
#include "scene/route.h"
#include "scene/scene.h"
#include "state/MyVar.h"

namespace he {

void registerBehaviours(BehaviourRegistry& r, const GameConfig& config,
                        std::span<const UseRow> moreUse) {
  // The root's constructor also takes the settings, so it is added with a factory of its own. The
  // factory keeps a copy of them, because it can run after the caller's object is gone.
  r.add("AppRoot", [config](Clip& c) { return std::make_unique<AppRoot>(c, config); });
  r.add<GameShell>("jkl_3");
  r.add<VolumePanel>("dgr15dcopy_17");
  r.add<IntroScene>("IntroScene");
  registerSceneBehaviours(r, moreUse);
  registerObjectBehaviours(r);
  registerCatalogueBehaviours(r);
  registerWalkthroughBehaviours(r);
}

namespace {

class Probe final : public GameProbe {
 public:
  explicit Probe(Stage& s) : stage_(s) {}

  std::string screen() const override {
    Clip* shell = stage_.root().child("gameAll");
    return shell ? shell->frameLabel() : std::string();
  }

  std::optional<std::string> view() const override {
    if (auto* s = scene()) return s->clip().frameLabel();
    return std::nullopt;
  }

  std::optional<FieldValue> flag(const std::string& name) const override {
    auto f = MyVar::field(name);
    if (!f) return std::nullopt;
    // A field pointer is either bool* or int*. A count is widened to double, so 3 is reported as
    // 3.0.
    if (auto b = std::get_if<bool*>(&*f)) return FieldValue{**b};
    return FieldValue{static_cast<double>(*std::get<int*>(*f))};
  }

  std::optional<std::vector<std::string>> strip() const override {
    auto* s = scene();
    if (!s) return std::nullopt;
    return s->stripNames();
  }

  std::string showView(const std::string& label) override {
    auto* s = scene();
    if (!s) return "there is no room scene (the shell is not on \"game\")";
    return s->showViewDirect(label);
  }

  std::string showScreen(const std::string& label) override {
    Clip* shell = stage_.root().child("gameAll");
    // The label is looked up before the jump, so an unknown one is reported and the shell stays
    // where it is.
    if (!shell || !shell->symbol() || label.empty() || !shell->symbol()->frameOf(label))
      return "no screen \"" + label + "\" in the shell";
    shell->gotoAndStop(label);
    return "";
  }

  std::string setFlag(const std::string& name, const std::string& value) override {
    auto f = MyVar::field(name);
    if (!f) return "no world-state field " + name;
    if (auto b = std::get_if<bool*>(&*f)) {
      if (value != "true" && value != "false") return name + " is true or false, not " + value;
      **b = value == "true";
      return "";
    }
    int n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The end test refuses trailing characters: "12a" parses as 12 but stops at the a. Empty text
    // fails in ec, 1000000 passes and 1000001 does not. The field is written only after these
    // tests, so a refused value leaves it as it was.
    if (ec != std::errc() || end != value.data() + value.size() || n < 0 || n > 1000000)
      return name + " is a whole number from 0 to 1000000, not " + value;
    *std::get<int*>(*f) = n;
    return "";
  }

  std::string give(const std::string& icon) override {
    auto* s = scene();
    if (!s) return "there is no room scene (the shell is not on \"game\")";
    return s->giveDirect(icon);
  }

  std::string musicId() const override { return "bg"; }

  // As a player asks: the menu opened by the help button (whatever else is open closed first),
  // then its entry.
  std::string askHint(const RunLines& run) override { return throughMenu(run, "hintMc"); }
  std::string reveal(const RunLines& run) override { return throughMenu(run, "revealMc"); }

  int hintLevel() const override {
    auto* s = scene();
    return s ? s->help().level() : 0;
  }

  std::string playHint(const RunLines& run, const std::function<void()>& frame) override {
    auto* s = scene();
    // With no room scene, the "cong" screen counts as success, and any other screen is an error.
    if (!s)
      return screen() == "cong" ? "" : "there is no room scene (the shell is not on \"game\")";
    return s->help().playHint({run, frame});
  }

 private:
  std::string throughMenu(const RunLines& run, const std::string& entry) {
    if (!scene()) return "there is no room scene (the shell is not on \"game\")";
    RouteWalker walker(stage_, {run, [] {}});
    // Order matters: panels are closed first, then input is awaited, and only then are the two
    // taps sent. A non-empty string from either step is the reason for failure and ends the
    // request before a tap.
    if (std::string why = walker.closePanels(); !why.empty()) return why;
    if (std::string why = walker.waitForInput(); !why.empty()) return why;
    return run("tap gameAll.games.speedControl.helpBut\ntap gameAll.games.HelpMc." + entry + "\n");
  }

  RoomScene* scene() const {
    Clip* c = stage_.root().find("gameAll.games");
    return c && c->onStage() ? c->as<RoomScene>() : nullptr;
  }
  // Held by reference, so the stage must outlive the probe.
  Stage& stage_;
};

}  // namespace

std::unique_ptr<GameProbe> makeGameProbe(Stage& stage) { return std::make_unique<Probe>(stage); }

GameBinding gameBinding(const GameConfig& config) {
  GameBinding b;
  // Copies the settings, since the host calls this after gameBinding has returned. No extra use
  // rows are passed here.
  b.registerBehaviours = [config](BehaviourRegistry& r) { registerBehaviours(r, config); };
  b.makeProbe = makeGameProbe;
  b.contentNeeds = contentNeeds();
  b.hasRatingService = config.hasRatingService;
  b.ratingsPageUrl = config.ratingsPage();
  return b;
}

}  // namespace he
