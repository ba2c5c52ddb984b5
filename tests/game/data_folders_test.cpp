// Where the game reads its data: the build tree's executable reads the build tree, an installed one
// the data folder beside its own.
#include <gtest/gtest.h>

#include "app/config.h"

namespace he::testing {
namespace {

TEST(DataFolders, TheBuildTreesOwnOrTheInstalledOnes) {
  const DataFolders tree{"/src/content", "/src/build/sounds"};
  struct {
    std::string exe;
    std::string content, sounds;
  } cases[] = {
      {"/src/build/house-escape", "/src/content", "/src/build/sounds"},
      {"", "/src/content", "/src/build/sounds"},
      {"/usr/bin/house-escape", "/usr/share/house-escape/content",
       "/usr/share/house-escape/sounds"},
      // The .deb keeps the game in /usr/games.
      {"/usr/games/house-escape", "/usr/share/house-escape/content",
       "/usr/share/house-escape/sounds"},
      {"/opt/he/bin/house-escape", "/opt/he/share/house-escape/content",
       "/opt/he/share/house-escape/sounds"},
      // An executable copied elsewhere in the build tree is no longer the build tree's.
      {"/src/build/bin/house-escape", "/src/build/share/house-escape/content",
       "/src/build/share/house-escape/sounds"},
  };
  for (const auto& c : cases) {
    DataFolders d = dataFoldersFor(c.exe, "/src/build", "../share/house-escape", tree);
    EXPECT_EQ(d.content, c.content) << c.exe;
    EXPECT_EQ(d.sounds, c.sounds) << c.exe;
  }
}

}  // namespace
}  // namespace he::testing
