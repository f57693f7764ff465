#pragma once
// SQL text: the Jet dialect that the system's statements are written in, turned into SQLite, and
// the one quoting helper for values that cannot be bound as parameters.
//
// Outside text (a user's, a file's, a device's, a peer's) never enters SQL raw: it is a bound
// parameter or goes through SqlQuote. Table and column names come from the program; SqlName
// refuses anything but a plain name so that even a wrong caller cannot change a statement.

#include <QString>

// Rewrites the Jet forms into SQLite: "#...#" date literals become quoted texts, "delete * from"
// becomes "delete from", "select top n ..." ends with "limit n", and a COUNTER or AUTOINCREMENT
// column type becomes an autoincrement key. Text inside quotes, brackets and comments stays as it
// is, so a value can never be mistaken for one of these forms.
QString TranslateJetSql(const QString& sql);

// 'text' with every apostrophe doubled.
QString SqlQuote(const QString& text);

// "[name]" for a table or column name of letters, digits and underscores; empty for anything else.
QString SqlName(const QString& name);

// A LIKE pattern that finds text anywhere, for "like ? escape '\'".
QString SqlLikeContains(const QString& text);
