// Where a stored path points once its configuration is imported into another program folder.

#include "shell/ImportedPaths.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportedPaths, PathsInsideTheOldFolderAndNoOthersFollowTheImport) {
  struct Case {
    const char* oldFolder;
    const char* stored;
    const char* repointed;
  } cases[] = {
      {"/a/prog/", "/a/prog/Sound/Alarm1.wav", "/b/new/Sound/Alarm1.wav"},
      {"/a/prog", "/a/prog/Sound/Alarm1.wav", "/b/new/Sound/Alarm1.wav"},
      {"/a/prog/", "/a/prog/www/", "/b/new/www/"},
      {"/a/prog/", "/a/prog/", "/b/new/"},
      {"/a/prog/", "/a/prog", "/b/new"},
      {"/a/prog/", "/a/prog//Record/./x/", "/b/new/Record/x/"},
      {"/a/prog/", "/a/prog2/Sound/x.wav", "/a/prog2/Sound/x.wav"}, // only a look-alike name
      {"/a/prog/", "/a/progSound.wav", "/a/progSound.wav"},
      {"/a/prog/", "/a/prog/../shared/x.wav", "/a/prog/../shared/x.wav"}, // outside after all
      {"/a/prog/", "/a/pro", "/a/pro"},
      {"/a/prog/", "/srv/sounds/x.wav", "/srv/sounds/x.wav"},
      {"/a/prog/", "Sound/x.wav", "Sound/x.wav"}, // relative: already in the program folder
      {"/a/prog/", "C:\\prog\\x.wav", "C:\\prog\\x.wav"},
      {"/a/prog/", "", ""},
      {"", "/a/prog/x.wav", "/a/prog/x.wav"}, // the export named no folder
      {"/", "/srv/x.wav", "/srv/x.wav"},      // the root holds no program's own files
      {"prog/", "prog/x.wav", "prog/x.wav"},
      {"/b/new/", "/b/new/x.wav", "/b/new/x.wav"}, // the same folder
  };
  for (const Case& c : cases)
    EXPECT_EQ(RepointedPath(c.oldFolder, "/b/new/", c.stored), QString(c.repointed))
        << c.oldFolder << " " << c.stored;
}

} // namespace
