#include "foundation/TypedName.h"

#include <gtest/gtest.h>

TEST(TypedName, OneRuleTellsWhenTwoNamesAreOne) {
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
      {"kate", "kate ", true},          // blanks around it
      {"Gate", u"Gate\u200B"_qs, true}, // what shows nothing is no part of a name
      {"Gate", u"Ga\u00ADte"_qs, true},
      {"Entrance", u"Entrance\u2800"_qs, true},
      {"Entrance", u"Entrance\u3164"_qs, true},
      {"Entrance", u"\u202Eecnartne"_qs, false}, // refused by its characters, not alike
      {"kate", "katie", false},
      {u"\u00E4rger"_qs, "arger", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
}

// Names that could look like another: blanks around them, and what shows nothing or steers the
// text; letters and marks of every script are names.
TEST(TypedName, InvisibleCharactersInNamesAreFound) {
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
      {u"\u0301\u0308"_qs, true},   // combining marks alone
      {u"\u20DD"_qs, true},         // an enclosing mark alone
      {u"\u0903"_qs, true},         // a spacing mark alone
      {u"e\u0301"_qs, false},       // a letter with its mark
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasInvisibleChars(c.name), c.invisible) << c.name.toStdString();
}

// Lengths are what a person sees: an emoji, a letter with its marks, a flag count once.
TEST(TypedName, LengthsCountWhatAPersonSees) {
  const QString smile = u"\U0001F600"_qs;
  const struct {
    QString name;
    int length;
  } cases[] = {
      {"", 0},
      {"kate", 4},
      {smile.repeated(6), 6},
      {u"e\u0301\u0323"_qs, 1},
      {u"\U0001F1F5\U0001F1F9"_qs, 1},       // a flag of two regional indicators
      {u"\U0001F469\u200D\U0001F4BB"_qs, 1}, // a joined emoji
      {u"\u0915\u093F\u0924"_qs, 2},         // Devanagari: a consonant with its vowel sign
  };
  for (const auto& c : cases)
    EXPECT_EQ(VisibleLength(c.name), c.length) << c.name.toStdString();
}

TEST(TypedName, TheFirstFaultOfANameIsItsCharactersThenItsLength) {
  const QString smile = u"\U0001F600"_qs;
  const struct {
    QString name;
    NameFault fault;
  } cases[] = {
      {"Gate", NameFault::None},
      {smile.repeated(6), NameFault::None},
      {smile.repeated(11), NameFault::TooLong},
      {"abcdefghijk", NameFault::TooLong},
      {"a/b", NameFault::Illegal},
      {u"a/\u200Bb"_qs, NameFault::Illegal},
      {u"Ga\u200Bte"_qs, NameFault::Invisible},
      {u"\u0301\u0301"_qs, NameFault::Invisible},
      {u"abcdefghijk\u200B"_qs, NameFault::Invisible},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JudgeTypedName(c.name, 10), c.fault) << c.name.toStdString();
  EXPECT_TRUE(HasSameName({"Yard", "Gate"}, u"GATE\u200D"_qs));
  EXPECT_FALSE(HasSameName({"Yard", "Gate"}, "Gates"));
  EXPECT_FALSE(HasSameName({}, "Gate"));
}
