// The rate-this-app prompt of the desktop: a dialog drawn from the content over everything else.
#include "../behaviour.h"
#include "../services.h"
#include "../stage.h"
#include "../text_field.h"

namespace he {
namespace {

// Counts launches and, once enough have passed, puts a dialog from the content on the stage's
// overlay with the texts given at setup. Each of its three buttons first takes the dialog down,
// then acts and tells its handler. The setup must come before the launches, since earlier ones are
// not counted. The rating page can also be opened directly, without the dialog or any handler.
class DrawnRatingService final : public RatingService {
 public:
  DrawnRatingService(Stage& s, UrlOpener& u, std::string url)
      : stage_(s), urls_(u), url_(std::move(url)) {}
  ~DrawnRatingService() override { close(); }

  // A second call replaces the texts and handlers but keeps the launch count.
  void create(const Setup& s, Handlers h) override {
    setup_ = s;
    handlers_ = std::move(h);
    created_ = true;
  }

  void launchNotification() override {
    if (!created_) return;
    ++launches_;
    // With usesUntilPrompt at 3 the third counted launch shows the dialog; 0 or less acts as 1, so
    // the first does. A dialog still up is not shown twice.
    if (autoPrompt_ && !prompt_ && launches_ >= std::max(1, setup_.usesUntilPrompt)) show();
  }

  void showRatingsPageNow() override { urls_.open(url_); }
  void setAutoPrompt(bool on) override { autoPrompt_ = on; }

 private:
  void show() {
    prompt_ = stage_.instantiate("RatePrompt", "ratePrompt");
    // Without the clip no handler is told, and the count stays, so the next launch tries again.
    if (!prompt_) return;
    prompt_->setVisible(true);
    stage_.overlay()->addChild(prompt_);
    setText("title", setup_.title);
    setText("message", setup_.message);
    setText("rateNow.label", setup_.rateLabel);
    setText("askLater.label", setup_.laterLabel);
    setText("neverAsk.label", setup_.neverLabel);
    button("rateNow", [this] {
      close();
      urls_.open(url_);
      if (handlers_.onDidRate) handlers_.onDidRate();
    });
    button("askLater", [this] {
      close();
      launches_ = 0;  // ask again after as many launches as before
      if (handlers_.onDeclinedToRate) handlers_.onDeclinedToRate();
    });
    button("neverAsk", [this] {
      close();
      autoPrompt_ = false;
      if (handlers_.onWillNeverRate) handlers_.onWillNeverRate();
    });
    stage_.drainScripts();
    if (handlers_.onRateDisplayed) handlers_.onRateDisplayed();
  }

  void setText(const char* path, const std::string& text) {
    // A label the content lacks, or one without text, is skipped.
    if (Clip* c = prompt_->need(path); c && c->text()) c->text()->setText(text);
  }

  void button(const char* name, std::function<void()> fn) {
    if (Clip* b = prompt_->need(name)) {
      b->setButtonMode(true);
      b->setMouseChildren(false);
      b->on(EventType::Tap, "ratePromptChoice", [fn](Event&) { fn(); });
    }
  }

  void close() {
    // The destructor also comes here when no dialog is up.
    if (!prompt_) return;
    if (prompt_->parent()) prompt_->parent()->removeChild(prompt_.get());
    prompt_.reset();
  }

  // Held by reference: the stage and the opener must outlive this service.
  Stage& stage_;
  UrlOpener& urls_;
  std::string url_;
  Setup setup_;
  Handlers handlers_;
  bool created_ = false;
  bool autoPrompt_ = true;
  int launches_ = 0;
  std::shared_ptr<Clip> prompt_;
};

}  // namespace

std::unique_ptr<RatingService> makeDrawnRatingService(Stage& stage, UrlOpener& urls,
                                                      std::string url) {
  return std::make_unique<DrawnRatingService>(stage, urls, std::move(url));
}

}  // namespace he
