#pragma once
// "Remember password" without keeping the password: the login stores a random token per user in
// the settings store, bound to the user's stored password value, and shows a fixed mask in the
// password box in place of any secret. A new password (a new stored value) unbinds the token.

#include "users/UserAccounts.h"

#include <QString>

// What the password box shows for a remembered password: a fixed number of mask characters.
QString RememberedPasswordMask();

// A fresh token for the user, bound to user.UserPsw.
void RememberPassword(const UserRow& user);
void ForgetPassword(int userId);
// True when the settings store holds a token of this user that is bound to user.UserPsw.
bool IsPasswordRemembered(const UserRow& user);
