// The more-games catalogue: the feed's pure parts, the icon decoder, and the whole panel in the
// game against the local promotion server (tools/promo_server.h), in every shape it can serve.
#include "panels/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../game/game_fixture.h"
#include "platform/icon_image.h"
#include "platform/text_field.h"
#include "tools/promo_server.h"

namespace he {
namespace {

using promo::Shape;

TEST(CatalogueFeed, CounterIdIsTheNumberInDecimal) {
  struct Case {
    const char* id;
    const char* sent;
  } cases[] = {
      {"42", "42"},
      {"007", "7"},
      {"", "0"},
      {"  ", "0"},
      {" 12 ", "12"},
      {"abc", "NaN"},
      {"12abc", "NaN"},
      {"1.5", "1.5"},
      {"-3", "-3"},
      {"+8", "8"},
      {"1e3", "1000"},
      {"0x1A", "26"},
      {"-0", "0"},
      {".", "NaN"},
      {"1e", "NaN"},
      {"0x", "NaN"},
      {"Infinity", "Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(counterId(c.id), c.sent) << "id \"" << c.id << "\"";
}

// A title from the feed is shown as UTF-8: each byte that starts no well-formed character stands
// as U+FFFD, and every well-formed character stands as it is.
TEST(CatalogueFeed, TitlesAreShownAsUtf8) {
  const std::string r = "\xef\xbf\xbd";
  struct Case {
    std::string title, shown;
  } cases[] = {
      {"Lost Castle", "Lost Castle"},
      {"Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},
      {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\xef\xbf\xbf\xf4\x8f\xbf\xbf"},  // U+FFFF, U+10FFFF
      {"a\x80"
       "b",
       "a" + r + "b"},                      // a stray continuation
      {"\xff\xfe", r + r},                  // never in UTF-8
      {"\xc0\xaf", r + r},                  // an overlong '/'
      {"\xe0\x80\xaf", r + r + r},          // another
      {"\xed\xa0\x80", r + r + r},          // a surrogate
      {"\xf4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xf5\x80", r + r},
      {"end \xe2\x82", "end " + r + r},  // cut short at the end
      {"\xc3(", r + "("},                // cut short by a letter
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(displayable(c.title), c.shown) << c.title;
}

// One check for the catalogue, the system opener and the driver's twin of it: what the catalogue
// takes the opener opens, and the twin records as opened only that.
TEST(CatalogueFeed, OnlyWebAddressesAreFetchedOrOpened) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"http://a.example/x.png", true},
      {"HTTPS://a.example/", true},
      {"https://a.example", true},
      {"HTTP://A.EXAMPLE/X", true},
      {"hTtP://a.example/", true},
      {"HTTP:/a.example", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://a.example/", false},
      {"FILE:///etc/passwd", false},
      {"JavaScript:alert(1)", false},
      {"httpx://a.example/", false},
      {"http://", false},
      {"http:///x", false},
      {"data:image/png;base64,AA", false},
      {"http://a b/", false},
      {"//a.example/x", false},
      {"", false},
  };
  RecordingUrlOpener twin;
  for (const Case& c : cases) {
    EXPECT_EQ(webAddress(c.url), c.ok) << c.url;
    twin.opened.clear();
    twin.open(c.url);
    EXPECT_EQ(twin.opened, c.ok ? std::vector<std::string>{c.url} : std::vector<std::string>{})
        << c.url;
  }
}

TEST(CatalogueFeed, EntriesOfTheChosenCategoryInDocumentOrder) {
  const std::string feed =
      "<root><Escape_Game><data><game_name>A</game_name><icon>ia</icon><goole_play_link>la</"
      "goole_play_link>"
      "<id>1</id></data><data><game_name>B</game_name></data></Escape_Game>"
      "<Kissing_Game><data><id>9</id></data></Kissing_Game>"
      "<Escape_Game><data><game_name>C</game_name><other>x</other></data><note/></Escape_Game>"
      "<x><Escape_Game><data><game_name>deep</game_name></data></Escape_Game></x></root>";
  struct Case {
    std::string bytes, category;
    std::optional<std::vector<FeedEntry>> entries;
  } cases[] = {
      {feed, "1",
       std::vector<FeedEntry>{{"A", "ia", "la", "1"}, {"B", "", "", ""}, {"C", "", "", ""}}},
      {feed, "3", std::vector<FeedEntry>{{"", "", "", "9"}}},
      {feed, "2", std::vector<FeedEntry>{}},
      {feed, "5", std::vector<FeedEntry>{}},
      {feed, "", std::vector<FeedEntry>{}},
      {"<root><Escape_Game><data>", "1", std::nullopt},
      {"", "1", std::nullopt},
      {"not xml at all", "1", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseFeed(c.bytes, c.category), c.entries) << c.bytes << " / " << c.category;
}

TEST(CatalogueFeed, PicksAreDistinctAndAllOfASmallCategory) {
  std::mt19937 rng(7);
  for (int n : {25, 11, 10, 3, 0}) {
    std::vector<FeedEntry> entries;
    for (int i = 0; i < n; ++i)
      entries.push_back({"t" + std::to_string(i), "", "", std::to_string(i)});
    for (int round = 0; round < 50; ++round) {
      const std::vector<FeedEntry> picks = drawPicks(entries, 10, rng);
      ASSERT_EQ(static_cast<int>(picks.size()), std::min(n, 10)) << n;
      std::set<std::string> ids;
      for (const FeedEntry& p : picks) ids.insert(p.id);
      EXPECT_EQ(ids.size(), picks.size()) << "a pick twice among " << n;
    }
  }
  // Every entry of 25 comes up first now and then, and ten of ten come in more than one order.
  std::vector<FeedEntry> entries;
  for (int i = 0; i < 25; ++i) entries.push_back({"", "", "", std::to_string(i)});
  std::set<std::string> firsts;
  for (int round = 0; round < 2000; ++round) firsts.insert(drawPicks(entries, 10, rng)[0].id);
  EXPECT_EQ(firsts.size(), 25u);
  entries.resize(10);
  std::set<std::string> orders;
  for (int round = 0; round < 20; ++round) {
    std::string order;
    for (const FeedEntry& p : drawPicks(entries, 10, rng)) order += p.id + ",";
    orders.insert(order);
  }
  EXPECT_GT(orders.size(), 1u);
}

// ------------------------------------------------------------------ in the game

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listening());
    open();
  }

  // The game against the local server, or against `promoHost` through `http` (the scripted twin).
  void open(const std::string& promoHost = "", std::unique_ptr<HttpService> http = nullptr) {
    GameConfig config = testing::GameFixture::offline();
    config.promoHost = promoHost.empty() ? server.host() : promoHost;
    // Time-outs that a loaded machine's local server meets (a megabyte of feed included); the
    // silent feed costs the total once.
    if (!http) http = testing::GameFixture::realHttp({2000, 6000});
    game = std::make_unique<testing::GameFixture>(config, std::move(http));
    ASSERT_EQ(
        game->run(
            testing::kIntoTheRoom +
            "tap gameAll.games.speedControl.helpBut\ntap gameAll.games.HelpMc.mgame\nwait 200\n"),
        "");
  }

  RoomScene& scene() { return testing::GameFixture::must(game->scene(), "room scene"); }
  Clip& more() { return testing::GameFixture::must(scene().clip().child("moreMc"), "moreMc"); }
  Catalogue& catalogue() { return testing::GameFixture::must(more().as<Catalogue>(), "catalogue"); }
  bool loadingShown() { return more().child("loadingMc")->visible(); }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (Clip* label : catalogue().nameArray) out.push_back(label->child("imgTxt")->text()->text());
    return out;
  }
  int iconsShown() {
    int n = 0;
    for (int k = 1; k <= 10; ++k)
      for (const auto& holder : more().child("refMc" + std::to_string(k))->children())
        n += int(holder->children().size());
    return n;
  }
  // Lets the network and the clock run until the catalogue has stopped changing.
  // A request in flight or an icon being decoded is never taken for the end, however slow the
  // machine.
  void settle() {
    HttpService& http = *game->stage().services().http;
    int last = -1;
    for (int still = 0, steps = 0; still < 3 && steps < 600; ++steps) {
      game->step(100);
      const int now = catalogue().FimgInd * 100 + iconsShown();
      still = now == last && !http.busy() && !game->stage().working() ? still + 1 : 0;
      last = now;
    }
  }
  void choose(int category) {
    ASSERT_EQ(game->run("tap gameAll.games.catMc.it" + std::to_string(category) + "\n"), "");
  }

  promo::Server server;
  std::unique_ptr<testing::GameFixture> game;
};

TEST_F(CatalogueTest, EveryShapeOfTheFeed) {
  struct Case {
    Shape shape;
    int category;
    int shown;     // icons and titles shown
    bool loading;  // the indicator at the end
  } cases[] = {
      {Shape::Sample, 1, 10, false},        {Shape::Sample, 2, 10, false},
      {Shape::Sample, 3, 3, false},         {Shape::Sample, 4, 0, false},
      {Shape::MissingFields, 1, 10, false}, {Shape::Malformed, 1, 0, true},
      {Shape::Empty, 1, 0, true},           {Shape::Error500, 1, 0, true},
      {Shape::Oversized, 1, 0, true},       {Shape::RedirectLoop, 1, 0, true},
      {Shape::BigIcons, 1, 0, true},        {Shape::TextIcons, 1, 0, true},
      {Shape::VastIcons, 1, 0, true},       {Shape::Silent, 1, 0, true},
      {Shape::LongTitles, 1, 10, false},    {Shape::HugeTitle, 1, 10, false},
      {Shape::TitleLines, 1, 10, false},    {Shape::ManyScans, 1, 0, true},
      {Shape::NotUtf8, 1, 10, false},       {Shape::DeepFeed, 1, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(promo::shapeName(c.shape)) + " category " +
                 std::to_string(c.category));
    server.setShape(c.shape);
    choose(c.category);
    EXPECT_EQ(more().y(), 0);
    settle();
    EXPECT_EQ(iconsShown(), c.shown);
    EXPECT_EQ(static_cast<int>(titles().size()), c.shown);
    EXPECT_EQ(loadingShown(), c.loading);
    const std::vector<std::string> t = titles();
    EXPECT_EQ(std::set<std::string>(t.begin(), t.end()).size(),
              c.shape == Shape::MissingFields ? 8u : t.size());
    // A title is cut to what its label shows (three lines of 90 characters) before it is laid out.
    for (const std::string& title : t) EXPECT_LE(title.size(), 270u) << title.substr(0, 40);
    // ... and shown as UTF-8, whatever bytes the feed sent.
    for (const std::string& title : t) EXPECT_EQ(displayable(title), title) << title.substr(0, 40);
    ASSERT_EQ(game->run("tap gameAll.games.moreMc.closeBtn\n"), "");
    EXPECT_EQ(iconsShown(), 0);
    EXPECT_TRUE(loadingShown());
    ASSERT_EQ(
        game->run("tap gameAll.games.catMc.closeBtn\ntap gameAll.games.HelpMc.mgame\nwait 200\n"),
        "");
  }
}

TEST_F(CatalogueTest, TenOfTwentyFiveAllOfTenAndAnUnknownCategory) {
  std::set<std::string> seen;
  for (int round = 0; round < 3; ++round) {
    choose(1);
    settle();
    const std::vector<std::string> t = titles();
    EXPECT_EQ(std::set<std::string>(t.begin(), t.end()).size(), 10u);
    seen.insert(t.begin(), t.end());
    ASSERT_EQ(game->run("tap gameAll.games.moreMc.closeBtn\n"), "");
  }
  EXPECT_GT(seen.size(), 10u) << "every opening draws anew";
  EXPECT_EQ(server.requests("/admin/new_xmlview.php"), 3);

  choose(2);
  settle();
  std::vector<std::string> t = titles();
  std::sort(t.begin(), t.end());
  EXPECT_EQ(t.size(), 10u);
  EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](const std::string& s) {
    return s.find(" Dress Up ") != std::string::npos;
  }));
  EXPECT_EQ(std::unique(t.begin(), t.end()), t.end());
  ASSERT_EQ(game->run("tap gameAll.games.moreMc.closeBtn\n"), "");

  scene().clickFunc("it9");
  settle();
  EXPECT_EQ(scene().str, "9");
  EXPECT_EQ(iconsShown(), 0);
  EXPECT_FALSE(loadingShown());
}

// The feed is read and every icon decoded on the stage's worker, not on the game's thread; an icon
// that would take endless work (27,000 scans) is refused before it is decoded, and ends the chain.
TEST_F(CatalogueTest, TheFeedIsReadAndIconsDecodedOffTheGamesThread) {
  choose(1);
  settle();
  EXPECT_EQ(iconsShown(), 10);
  EXPECT_EQ(game->stage().jobs(), 11u);
  ASSERT_EQ(game->run("tap gameAll.games.moreMc.closeBtn\n"), "");
  server.setShape(Shape::ManyScans);
  choose(1);
  settle();
  EXPECT_EQ(iconsShown(), 0);
  EXPECT_EQ(game->stage().jobs(), 13u);
  EXPECT_EQ(server.requests("/bad/scans.jpg"), 1);
}

// Of a category's entries the first thousand are read: the draw and its lists are made on the
// game's thread, and 140,000 empty entries (a megabyte) held it 200 ms.
TEST_F(CatalogueTest, AFeedOfEndlessEntriesIsReadToItsFirstThousand) {
  server.setShape(Shape::ManyEntries);
  choose(1);
  settle();
  ASSERT_EQ(catalogue().titleArray.size(), kMaxFeedEntries + 1);
  EXPECT_NE(catalogue().titleArray[25], "") << "the feed's own entries come first";
  EXPECT_EQ(catalogue().titleArray[26], "");
  EXPECT_EQ(catalogue().randTitArray.size(), 11u);
}

TEST_F(CatalogueTest, TheIndicatorGoesAfterTheFifthIcon) {
  server.setIconDelayMs(60);
  choose(1);
  ASSERT_TRUE(game->stepUntil([&] { return catalogue().FimgInd == 5; }, 20000));
  EXPECT_TRUE(loadingShown());
  EXPECT_EQ(titles().size(), 4u);
  ASSERT_TRUE(game->stepUntil([&] { return catalogue().FimgInd == 6; }, 20000));
  EXPECT_FALSE(loadingShown());
  EXPECT_EQ(iconsShown(), 5);
}

TEST_F(CatalogueTest, ATapOpensTheStoreLinkThenTheCounter) {
  choose(1);
  settle();
  const std::string counter = "http://" + server.host() + "/admin/?page=counter&id=";
  for (int k : {1, 7, 10}) {
    game->urls_.opened.clear();
    ASSERT_EQ(game->run("tap gameAll.games.moreMc.refMc" + std::to_string(k) + "\n"), "");
    const std::size_t at = static_cast<std::size_t>(k);
    EXPECT_EQ(game->urls_.opened,
              (std::vector<std::string>{catalogue().randTarArray[at],
                                        counter + catalogue().randidArray[at]}));
  }
  // The driver sees the same.
  const std::size_t k = 2;
  EXPECT_EQ(game->run("expect opened\ntap gameAll.games.moreMc.refMc2\nexpect opened " +
                      catalogue().randTarArray[k] + " " + counter + catalogue().randidArray[k] +
                      "\nexpect opened\n"),
            "");
}

TEST_F(CatalogueTest, LinksThatAreNotWebAddressesAreNeitherFetchedNorOpened) {
  server.setShape(Shape::BadLinks);
  choose(1);
  settle();
  const int shown = iconsShown();
  EXPECT_EQ(shown, catalogue().FimgInd - 1);
  // The first pick whose icon is not a web address ends the chain.
  for (int k = 1; k <= shown; ++k)
    EXPECT_TRUE(webAddress(catalogue().randImgArray[static_cast<std::size_t>(k)]));
  if (shown < 10) {
    EXPECT_FALSE(webAddress(catalogue().randImgArray[static_cast<std::size_t>(shown + 1)]));
  }
  for (int k = 1; k <= shown; ++k)
    ASSERT_EQ(game->run("tap gameAll.games.moreMc.refMc" + std::to_string(k) + "\n"), "");
  EXPECT_EQ(static_cast<int>(game->urls_.opened.size()), shown);
  for (const std::string& u : game->urls_.opened)
    EXPECT_EQ(u.rfind("http://" + server.host() + "/admin/?page=counter&id=", 0), 0u) << u;
}

TEST_F(CatalogueTest, ARefusedConnectionLeavesTheCatalogueLoading) {
  // The scripted twin fails every request at once, with no response, as a refused connection.
  auto refusing = std::make_unique<FakeHttp>();
  FakeHttp& http = *refusing;
  open("promo.test", std::move(refusing));
  choose(1);
  settle();
  EXPECT_EQ(iconsShown(), 0);
  EXPECT_TRUE(loadingShown());
  ASSERT_FALSE(http.requests().empty());
  EXPECT_EQ(http.requests().back().rfind("http://promo.test/", 0), 0u) << http.requests().back();
}

TEST_F(CatalogueTest, NothingOfAnEarlierFillShowsAfterCloseAndReopen) {
  server.setIconDelayMs(150);
  choose(1);
  ASSERT_TRUE(game->stepUntil([&] { return catalogue().FimgInd == 3; }, 20000));
  ASSERT_EQ(game->run("tap gameAll.games.moreMc.closeBtn\n"), "");
  server.setIconDelayMs(0);
  choose(3);
  settle();
  const std::vector<std::string> t = titles();
  ASSERT_EQ(t.size(), 3u);
  for (const std::string& s : t) EXPECT_NE(s.find(" Kiss "), std::string::npos) << s;
  EXPECT_EQ(iconsShown(), 3);
  EXPECT_EQ(more().child("nameCont")->children().size(), 3u);
  for (int k = 1; k <= 10; ++k) {
    const auto& inSlot = more().child("refMc" + std::to_string(k))->children();
    EXPECT_EQ(std::count_if(inSlot.begin(), inSlot.end(),
                            [](const auto& c) { return c->name().rfind("holder", 0) == 0; }),
              1)
        << "slot " << k;
  }

  // A feed still on its way when the catalogue closes is dropped too.
  server.setShape(Shape::Silent);
  ASSERT_EQ(game->run("tap gameAll.games.moreMc.closeBtn\n"), "");
  choose(1);
  game->step(300);
  ASSERT_EQ(game->run("tap gameAll.games.moreMc.closeBtn\n"), "");
  server.setShape(Shape::Sample);
  choose(4);
  settle();
  EXPECT_EQ(iconsShown(), 0);
  EXPECT_FALSE(loadingShown());
}

TEST_F(CatalogueTest, TheCategoryMenuAndItsWayBack) {
  EXPECT_EQ(game->run("expect field gameAll.games.catMc y 0\n"
                      "tap gameAll.games.catMc.it3\n"
                      "expect field gameAll.games str 3\n"
                      "expect field gameAll.games.catMc y 600\n"
                      "expect field gameAll.games.moreMc y 0\n"
                      "tap gameAll.games.moreMc.closeBtn\n"
                      "expect field gameAll.games.catMc y 0\n"
                      "expect field gameAll.games.moreMc y -600\n"
                      "tap gameAll.games.catMc.closeBtn\n"
                      "expect field gameAll.games.catMc y 600\n"
                      "expect visible gameAll.games.HelpMc true\n"
                      "tap gameAll.games.HelpMc.clsBtn\n"
                      "expect visible gameAll.games.HelpMc false\n"),
            "");
  EXPECT_FALSE(scene().clip().find("HelpMc.mgame")->has(EventType::Tap, "mgamesfun"));
}

// ------------------------------------------------------------------ the icon decoder

TEST(IconImage, HeadersAndCaps) {
  promo::Server server;
  ASSERT_TRUE(server.listening());
  auto fetch = [&](const std::string& path) {
    auto http = makeCurlHttp({1000, 2000});
    std::string body;
    bool done = false;
    http->get("http://" + server.host() + path, [&](const HttpResult& r) {
      body = r.body;
      done = true;
    });
    for (int i = 0; i < 400 && !done; ++i) {
      http->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return body;
  };
  struct Case {
    std::string path;
    ImageHeader::Type type;
    bool decodes;
  } cases[] = {
      {"/icons/1.png", ImageHeader::Type::Png, true},
      {"/icons/2.jpg", ImageHeader::Type::Jpeg, true},
      {"/bad/text.png", ImageHeader::Type::Unknown, false},
      {"/bad/vast.png", ImageHeader::Type::Png, false},
      {"/bad/scans.jpg", ImageHeader::Type::Jpeg, false},
      {"/bad/scans-stray.jpg", ImageHeader::Type::Jpeg, false},
  };
  for (const Case& c : cases) {
    const std::string bytes = fetch(c.path);
    ASSERT_FALSE(bytes.empty()) << c.path;
    EXPECT_EQ(readImageHeader(bytes).type, c.type) << c.path;
    const IconPicture p = decodeIcon(bytes, 96, 96, 3);
    EXPECT_EQ(!p.svg.empty(), c.decodes) << c.path << ": " << p.error;
    if (c.decodes) {
      EXPECT_EQ(readImageHeader(bytes).width, 192);
      EXPECT_NE(iconDrawing(p, c.path), nullptr);
    }
    // A JPEG's scans are counted before anything is decoded, and the count stops past the cap.
    if (c.type == ImageHeader::Type::Jpeg) {
      EXPECT_EQ(jpegScans(bytes), c.decodes ? 1 : kMaxJpegScans + 1) << c.path;
    }
    // Cut short anywhere, it never decodes into something it is not.
    for (std::size_t n : {std::size_t(0), std::size_t(7), std::size_t(30), bytes.size() / 2})
      EXPECT_TRUE(decodeIcon(bytes.substr(0, n), 96, 96, 3).svg.empty())
          << c.path << " cut at " << n;
  }
  // Stray bytes between segments are skipped, as the decoder skips them: the size is still read.
  const std::string jpg = fetch("/icons/2.jpg");
  const std::size_t second = 4 + ((std::size_t(std::uint8_t(jpg[4])) << 8) | std::uint8_t(jpg[5]));
  const std::string stray =
      jpg.substr(0, second) + std::string("\x00\x11\x22", 3) + jpg.substr(second);
  EXPECT_EQ(readImageHeader(stray).type, ImageHeader::Type::Jpeg);
  EXPECT_EQ(readImageHeader(stray).width, 192);
}

}  // namespace
}  // namespace he
