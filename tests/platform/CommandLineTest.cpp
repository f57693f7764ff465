/*
 * Feeds argument lists, without a program name in front, to CheckCommandLine and compares each
 * returned outcome with the expected one. The same pass checks that a problem text comes with a
 * refusal and with nothing else. A second test searches the help text for the options, so an
 * option added to the program needs a row in the table and an entry in the help list.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, KnownOptionsRunHelpPrintsUnknownIsRefused) {
  const struct {
    QStringList arguments;
    CommandLineCheck::Outcome outcome;
  } cases[] = {
      {{}, CommandLineCheck::Run},
      {{"--home", "/h", "--demo", "--demo-at", "127.0.61.2:8200", "--no-wizard"},
       CommandLineCheck::Run},
      {{"--home=/h", "--splash", "--wait-pid", "4711", "--search-at", "127.0.0.1:9"},
       CommandLineCheck::Run},
      {{"-platform", "offscreen", "--home", "/h"}, CommandLineCheck::Run}, // the toolkit's own
      {{"--help"}, CommandLineCheck::Help},
      {{"--home", "/h", "--help", "--bogus"}, CommandLineCheck::Help},
      {{"--bogus"}, CommandLineCheck::Refused},
      {{"--home", "/h", "--helpme"}, CommandLineCheck::Refused},
      {{"--home"}, CommandLineCheck::Refused},     // no folder
      {{"--demo=yes"}, CommandLineCheck::Refused}, // a flag takes no value
      {{"--wait-pid=7"}, CommandLineCheck::Refused},
      {{"-h"}, CommandLineCheck::Refused},
      {{"home"}, CommandLineCheck::Refused}, // a stray word
      {{"--home", "/h", "extra"}, CommandLineCheck::Refused},
      {{"--home", ""}, CommandLineCheck::Refused}, // would quietly be the default folder
      {{"--home="}, CommandLineCheck::Refused},
      {{"--demo-at", ""}, CommandLineCheck::Refused},
      {{"--home", "--no-wizard"}, CommandLineCheck::Refused}, // the folder was left out
      {{"--home", "--help"}, CommandLineCheck::Refused},
      {{"--home=--demo"}, CommandLineCheck::Refused},
      {{"--wait-pid", "--demo"}, CommandLineCheck::Refused},
      {{"--home", "-x"}, CommandLineCheck::Run}, // one dash is no option of ours
      {{"-platform"}, CommandLineCheck::Refused}, // the toolkit's option without its value
      {{"-style=fusion", "-reverse", "--demo"}, CommandLineCheck::Run},
  };
  for (const auto& c : cases) {
    const CommandLineCheck check = CheckCommandLine(c.arguments);
    // The joined arguments tell which row failed, as the loop goes on after a mismatch.
    EXPECT_EQ(check.outcome, c.outcome) << c.arguments.join(' ').toStdString();
    // Holds in both directions: a refusal has to give its reason, and Run or Help must leave the
    // text empty, even for the row where an unknown option follows --help.
    EXPECT_EQ(check.problem.isEmpty(), c.outcome != CommandLineCheck::Refused);
  }
  EXPECT_TRUE(CheckCommandLine({"--bogus"}).problem.contains("--bogus"));
}

TEST(CommandLine, HelpNamesEveryOption) {
  const QString help = CommandLineHelp();
  // The blank after "--demo" matters: without it the entry for "--demo-at" would satisfy the
  // search and a missing "--demo" would go unnoticed.
  for (const char* option : {"--home DIR", "--no-wizard", "--splash", "--demo ", "--demo-at",
                             "--search-at", "--wait-pid PID", "--help"})
    EXPECT_TRUE(help.contains(option)) << option;
}
