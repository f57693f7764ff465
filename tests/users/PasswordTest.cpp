/*
 * Tests how passwords are stored, checked and remembered. The hash functions are tested alone
 * first; the tests on user rows then show that a check can change both the row in memory and the
 * one in the database, and that remembering a password depends on exactly the value stored there.
 * That is why rows are often read again between two checks.
 */
#include "platform/SettingsStore.h"
#include "users/RememberedPassword.h"
#include "users/UserTestSupport.h"

#include <QFile>

TEST(PasswordHash, HashesAreSaltedAndVerifyOnlyTheirPassword) {
  // The tests hash with 1000 rounds to stay fast. The default without a second argument, 100000,
  // is checked at the end of this test.
  const QString a = HashPassword("secret1", kTestHashIterations);
  const QString b = HashPassword("secret1", kTestHashIterations);
  EXPECT_NE(a, b) << "each hash has its own salt";
  for (const QString& h : {a, b}) {
    EXPECT_TRUE(h.startsWith("$pbkdf2-sha256$1000$")) << h.toStdString();
    EXPECT_FALSE(h.contains("secret1"));
    EXPECT_TRUE(IsPasswordHash(h));
    EXPECT_TRUE(VerifyPassword(h, "secret1"));
    EXPECT_FALSE(VerifyPassword(h, "Secret1"));
    EXPECT_FALSE(VerifyPassword(h, "secret"));
    EXPECT_FALSE(VerifyPassword(h, ""));
  }
  // An empty password is hashed like any other, and its hash matches nothing but the empty
  // password.
  const QString empty = HashPassword("", kTestHashIterations);
  EXPECT_TRUE(VerifyPassword(empty, ""));
  EXPECT_FALSE(VerifyPassword(empty, "x"));
  EXPECT_TRUE(HashPassword("x").startsWith("$pbkdf2-sha256$100000$"));
}

// A value that is no hash of ours is an older installation's clear password: it matches itself
// exactly, and a damaged hash never matches a hash's password.
TEST(PasswordHash, OtherValuesCountAsClearPasswords) {
  const QString good = HashPassword("pw", kTestHashIterations);
  // Each value breaks the form in its own way, among them no rounds, another hash name, a cut end,
  // an extra field and a round count too large for 32 bits.
  const QString parts[] = {"",
                           "pw",
                           "$pbkdf2-sha256$0$c2FsdA==$",
                           "$pbkdf2-sha1$1000$c2FsdA==$x",
                           good.left(good.size() - 4),
                           good + "$",
                           "$pbkdf2-sha256$99999999999$a$b"};
  for (const QString& stored : parts) {
    SCOPED_TRACE(stored.toStdString());
    EXPECT_FALSE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(stored, stored));
    EXPECT_FALSE(VerifyPassword(stored, "pw" + stored));
  }
  EXPECT_FALSE(VerifyPassword(good.left(good.size() - 4), "pw"));
  EXPECT_FALSE(VerifyPassword("pw", "PW"));
}

class UserPasswords : public UserDbTest {};

TEST_F(UserPasswords, AClearPasswordMatchesOnceAndIsThenStoredAsItsHash) {
  // The third value makes AddUser store the password as clear text, as the check after the wrong
  // password shows.
  const int id = AddUser({"old", "abc123", true});
  UserRow row = Row(id);
  EXPECT_FALSE(CheckUserPassword(row, "abc124"));
  EXPECT_EQ(Row(id).UserPsw, "abc123") << "a wrong password changes nothing";
  // A successful check replaces the clear text in the row passed in and in the database, and both
  // must hold the same hash.
  EXPECT_TRUE(CheckUserPassword(row, "abc123"));
  EXPECT_TRUE(IsPasswordHash(row.UserPsw));
  EXPECT_EQ(Row(id).UserPsw, row.UserPsw);
  // Read anew, so this check starts from the stored hash. It must not hash again, or a remembered
  // token, bound to the stored value, would be lost at each login.
  UserRow again = Row(id);
  EXPECT_TRUE(CheckUserPassword(again, "abc123"));
  EXPECT_EQ(Row(id).UserPsw, row.UserPsw) << "a hash is kept";
  EXPECT_FALSE(CheckUserPassword(again, "abc123 "));
  EXPECT_TRUE(dbErrors.isEmpty());
}

// The settings store keeps a token bound to one user and one stored password, never the
// password or its hash.
TEST_F(UserPasswords, ARememberedPasswordIsATokenBoundToTheUserAndTheStoredValue) {
  const int id = AddUser({"ann", "pw1"});
  const UserRow ann = Row(id);
  EXPECT_FALSE(IsPasswordRemembered(ann));
  RememberPassword(ann);
  EXPECT_TRUE(IsPasswordRemembered(ann));

  QFile settings(SettingsStore::file());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  const QByteArray stored = settings.readAll();
  EXPECT_FALSE(stored.contains("pw1"));
  EXPECT_FALSE(stored.contains(ann.UserPsw.toLatin1()));
  // Split at "$", the text before the first one counts as field 0, so field 4 is the hash without
  // method, rounds and salt. Its first 20 characters are searched for, which also finds a hash
  // saved without the rest.
  EXPECT_FALSE(stored.contains(ann.UserPsw.section('$', 4).toLatin1().left(20)));

  UserRow other = ann;
  other.UserID = id + 1;
  EXPECT_FALSE(IsPasswordRemembered(other)) << "another user";
  UserRow changed = ann;
  // The same password gets a new salt and so a new stored value, which is enough to end the
  // remembering.
  changed.UserPsw = HashPassword("pw1", kTestHashIterations);
  EXPECT_FALSE(IsPasswordRemembered(changed)) << "a new stored value";

  RememberPassword(ann);
  EXPECT_TRUE(IsPasswordRemembered(ann));
  ForgetPassword(id);
  EXPECT_FALSE(IsPasswordRemembered(ann));
  // The mask has eight characters although the password has three, so its length tells nothing
  // about the password.
  EXPECT_EQ(RememberedPasswordMask().size(), 8);
}

TEST_F(UserPasswords, RowsComeInUserIdOrderAndNamesMatchAsAsked) {
  AddUser({"bob", "1"});
  AddUser({"Bob", "2"});
  const std::vector<UserRow> rows = ReadUserRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_LT(rows[0].UserID, rows[1].UserID);
  // Both names match when case is ignored, and the first row wins. The result points into rows,
  // which must therefore stay alive and unchanged while it is used.
  EXPECT_EQ(FindUserRow(rows, "BOB", Qt::CaseInsensitive), &rows[0]);
  EXPECT_EQ(FindUserRow(rows, "Bob", Qt::CaseSensitive), &rows[1]);
  EXPECT_EQ(FindUserRow(rows, "BOB", Qt::CaseSensitive), nullptr);
}
