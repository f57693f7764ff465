#include "users/UserRules.h"
#include "users/UserAccounts.h"

#include <gtest/gtest.h>

namespace {

constexpr UserActor kAdmin{1, 1};
constexpr UserActor kOrdinary{5, 2};

} // namespace

TEST(UserRules, OneRuleTellsWhenTwoNamesNameTheSameUser) {
  const struct {
    QString a;
    QString b;
    bool same;
  } cases[] = {
      {"kate", "kate", true},
      {"kate", "KATE", true},
      {"kate", u"\u212Aate"_qs, true},             // the Kelvin sign
      {"admin", u"\uFF41dmin"_qs, true},           // a full-width letter
      {u"\u00E4rger"_qs, u"a\u0308rger"_qs, true}, // composed and decomposed
      {u"\u00C4RGER"_qs, u"\u00E4rger"_qs, true},
      {"ann  lee", "ann lee", true},           // a run of spaces counts as one
      {u"ann\u3000lee"_qs, "ANN   LEE", true}, // an ideographic space is a space
      {"annlee", "ann lee", false},
      {"kate", "kate ", false},
      {"kate", "katie", false},
      {u"\u00E4rger"_qs, "arger", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameUserName(c.a, c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
}

// Names that could look like another: blanks around them, and what shows nothing or steers the
// text; letters and marks of every script are names.
TEST(UserRules, InvisibleCharactersInNamesAreFound) {
  const struct {
    QString name;
    bool invisible;
  } cases[] = {
      {"kate", false},
      {"ann smith", false},
      {u"\u041E\u043B\u044C\u0433\u0430"_qs, false},       // Cyrillic
      {u"\u738B\u5C0F\u660E"_qs, false},                   // Han
      {u"\u0633\u0627\u0631\u0629"_qs, false},             // Arabic
      {u"\u092A\u094D\u0930\u093F\u092F\u093E"_qs, false}, // Devanagari, with its virama
      {u"Zo\u00EB"_qs, false},
      {u"Zoe\u0308"_qs, false},  // a combining diaeresis
      {u"\U0001F600"_qs, false}, // a symbol beyond the first plane
      {"kate ", true},
      {" kate", true},
      {u"kate\u00A0"_qs, true},
      {u"ka\u200Dte"_qs, true}, // zero-width joiner
      {u"ka\u200Bte"_qs, true}, // zero-width space
      {u"ka\u200Cte"_qs, true}, // zero-width non-joiner
      {u"ka\u2060te"_qs, true}, // word joiner
      {u"\uFEFFkate"_qs, true}, // byte order mark
      {u"\u202Eetak"_qs, true}, // right-to-left override
      {u"ka\u200Ete"_qs, true}, // left-to-right mark
      {u"ka\u2066te"_qs, true}, // an isolate
      {u"ka\u00ADte"_qs, true}, // soft hyphen
      {u"ka\u034Fte"_qs, true}, // combining grapheme joiner
      {u"kat\uFE0Fe"_qs, true}, // variation selector
      {u"ka\u3164te"_qs, true}, // Hangul filler
      {u"ka\u2028te"_qs, true}, // line separator
      {"ka\tte", true},
      {"ka\x7Fte", true},
      {QString("ka") + QChar(0xD800) + "te", true}, // an unpaired surrogate
      {u"ka\uE000te"_qs, true},                     // private use
      {u"\U000E0041kate"_qs, true},                 // a tag character
      // Judged by their properties: every White_Space but the plain space, and the blanks.
      {u"kate\u2800"_qs, true},     // braille blank
      {u"ka\u200Ate"_qs, true},     // hair space
      {u"ka\u2007te"_qs, true},     // figure space
      {u"ka\u3000te"_qs, true},     // ideographic space
      {u"ka\u1680te"_qs, true},     // ogham space mark
      {u"ka\u0085te"_qs, true},     // next line
      {u"\u115Fkate"_qs, true},     // Hangul choseong filler
      {u"ka\u1160te"_qs, true},     // Hangul jungseong filler
      {u"kate\uFFA0"_qs, true},     // half-width Hangul filler
      {u"ka\u180Ete"_qs, true},     // Mongolian vowel separator
      {u"ka\U000E0100te"_qs, true}, // a supplementary variation selector
      {u"\u1100\u1161"_qs, false},  // Hangul letters that show
      {u"\u2801"_qs, false},        // a braille pattern with a dot
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasInvisibleChars(c.name), c.invisible) << c.name.toStdString();
  EXPECT_EQ(EnteredUserName(u" \u00A0kate \t"_qs), "kate");
  EXPECT_EQ(EnteredUserName("ann smith"), "ann smith");
}

TEST(UserRules, WhoMayChangeWhichUser) {
  const struct {
    UserActor actor;
    int target;
    bool rights, remove, assign, edit, needOld;
  } cases[] = {
      // An administrator on another user: everything, and no old password.
      {kAdmin, 5, true, true, true, true, false},
      // On the own account: no rights, no deletion, no re-assignment; the old password.
      {kAdmin, 1, false, false, false, true, true},
      // An ordinary user: only the own contact and password, with the old one.
      {kOrdinary, 5, false, false, false, true, true},
      {kOrdinary, 1, false, false, false, false, true},
      {kOrdinary, 6, false, false, false, false, true},
      // No user selected.
      {kAdmin, -1, false, false, false, false, false},
      {kAdmin, 0, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "actor " << c.actor.userId << " level " << c.actor.level << " on " << c.target);
    EXPECT_EQ(MayChangeRightsOf(c.actor, c.target), c.rights);
    EXPECT_EQ(MayDeleteUser(c.actor, c.target), c.remove);
    EXPECT_EQ(MayChangeAssignmentsOf(c.actor, c.target), c.assign);
    EXPECT_EQ(MayEditUser(c.actor, c.target), c.edit);
    if (c.target > 0) {
      EXPECT_EQ(NeedsOldPassword(c.actor, c.target), c.needOld);
    }
  }
  EXPECT_TRUE(MayManageUsers(kAdmin));
  EXPECT_FALSE(MayManageUsers(kOrdinary));
  EXPECT_FALSE(MayManageUsers(UserActor{1, 0}));
}

TEST(UserRules, AddUserRefusalsComeInTheirOrder) {
  const struct {
    const char* name;
    const char* password;
    const char* confirm;
    bool exists;
    int text;
  } cases[] = {
      {"", "", "", false, 10009},
      {"", "pw_", "pw_", false, 10007}, // the password check wins over the empty name
      {"", "pw", "pw", false, 10009},
      {"a/b", "pw", "pw", false, kIllegalNameRefusal},
      {"o'neil", "", "", false, kIllegalNameRefusal},
      {"bob", "pw 1", "pw 1", false, 10007},
      {"bob", "pw", "pw!", false, 10074},
      {"bob", "Pw1", "pW1", false, 10008}, // exact, as the hash is
      {"bob", "pw", "pw", true, 10844},
      {"bob", "", "", false, 0},
      {"bob", "Secret7", "Secret7", false, 0},
      {"ann smith", "x", "x", false, 0}, // a blank is no illegal character
      {"ka\xE2\x80\x8Bte", "x", "x", false, kInvisibleNameText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.password + "/" + c.confirm);
    EXPECT_EQ(AddUserRefusal(QString::fromUtf8(c.name), c.password, c.confirm, c.exists), c.text);
  }
}

TEST(UserRules, PasswordChangeRefusals) {
  const struct {
    const char* next;
    const char* confirm;
    bool oldChecked, oldMatches;
    int text;
  } cases[] = {
      {"New1", "new1", true, true, 10008},
      {"New1", "New1", true, false, 10012},
      {"New1", "New1", false, false, 0},
      {"New1", "New1", true, true, 0},
      {"", "", true, true, 0},
      {"a", "b", false, false, 10008},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.next) + "/" + c.confirm);
    EXPECT_EQ(PasswordChangeRefusal(c.next, c.confirm, c.oldChecked, c.oldMatches), c.text);
  }
}
