/*
 * Checks the arguments against two tables, the program's own double-dash options and the toolkit's
 * single-dash ones, and builds the help from the first. The check walks the list once, steps over
 * values and stops at the first argument it refuses or at "--help". It only judges: no value is
 * handed back, and the outcome Run means that every argument passed.
 */
#include "platform/CommandLine.h"

#include <array>

namespace {

// A null value marks a flag. Otherwise the text is both the placeholder in the help and the word
// in the refusal, as in "--home" needs DIR.
struct CommandLineOption {
  const char* name;
  const char* value; // nullptr for a flag
  const char* meaning;
};

// An entry here is at once accepted by the check and listed in the help, in this order.
constexpr std::array kCommandLineOptions{
    CommandLineOption{"--home", "DIR", "the program folder (else VORNZUD_HOME)"},
    CommandLineOption{"--no-wizard", nullptr, "no setup wizard at start-up"},
    CommandLineOption{"--splash", nullptr, "show the splash window at start-up"},
    CommandLineOption{"--demo", nullptr, "add the demonstration devices to an empty device list"},
    CommandLineOption{"--demo-at", "ADDRESS:PORT", "where the first demonstration device is"},
    CommandLineOption{"--search-at", "ADDRESS:PORT", "where the LAN search asks the simulator"},
    CommandLineOption{"--wait-pid", "PID", "wait for that process to end before starting"},
    CommandLineOption{"--help", nullptr, "print these options and exit"},
};

// The toolkit's own options, which it reads and removes; those that take a value name it.
struct ToolkitOption {
  const char* name;
  bool value;
};

constexpr std::array kToolkitOptions{
    ToolkitOption{"-platform", true},        ToolkitOption{"-platformpluginpath", true},
    ToolkitOption{"-platformtheme", true},   ToolkitOption{"-plugin", true},
    ToolkitOption{"-qwindowgeometry", true}, ToolkitOption{"-qwindowicon", true},
    ToolkitOption{"-qwindowtitle", true},    ToolkitOption{"-session", true},
    ToolkitOption{"-style", true},           ToolkitOption{"-stylesheet", true},
    ToolkitOption{"-display", true},         ToolkitOption{"-geometry", true},
    ToolkitOption{"-title", true},           ToolkitOption{"-name", true},
    ToolkitOption{"-reverse", false},        ToolkitOption{"-widgetcount", false},
    ToolkitOption{"-nograb", false},         ToolkitOption{"-dograb", false},
    ToolkitOption{"-sync", false},
};

const ToolkitOption* findToolkitOption(const QString& name) {
  for (const ToolkitOption& o : kToolkitOptions)
    if (name == QLatin1String(o.name))
      return &o;
  return nullptr;
}

const CommandLineOption* findCommandLineOption(const QString& name) {
  for (const CommandLineOption& o : kCommandLineOptions)
    if (name == QLatin1String(o.name))
      return &o;
  return nullptr;
}

} // namespace

CommandLineCheck CheckCommandLine(const QStringList& arguments) {
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (!a.startsWith(QLatin1String("--"))) {
      // Only the toolkit's own options pass; "-h" or a stray word would otherwise start the
      // program as if nothing had been said.
      const qsizetype equals = a.indexOf('=');
      // Without "=", equals is -1 and left() returns the whole word; "-style=fusion" is looked up
      // as "-style".
      const ToolkitOption* t = a.startsWith('-') ? findToolkitOption(a.left(equals)) : nullptr;
      if (!t)
        return {CommandLineCheck::Refused, QStringLiteral("unknown argument \"%1\"").arg(a)};
      // The increment happens only when the value is a word of its own, which is then skipped
      // unread: in "-style --help" the second word is the style's value.
      if (t->value && equals < 0 && ++i >= arguments.size())
        return {CommandLineCheck::Refused, QStringLiteral("\"%1\" needs a value").arg(a)};
      continue;
    }
    const qsizetype equals = a.indexOf('=');
    const CommandLineOption* o = findCommandLineOption(equals < 0 ? a : a.left(equals));
    if (!o)
      return {CommandLineCheck::Refused, QStringLiteral("unknown option \"%1\"").arg(a)};
    // Reached only when all before it passed: "--help --bogus" prints the help, "--bogus --help"
    // is refused. It precedes the test of the joined form, so "--help=x" also prints it.
    if (o->name == QLatin1String("--help"))
      return {CommandLineCheck::Help, {}};
    // Only the program folder is also read in the joined form "--home=DIR".
    if (equals >= 0 && o->name != QLatin1String("--home"))
      return {CommandLineCheck::Refused,
              QStringLiteral("\"%1\" is written \"%2\"")
                  .arg(a, QString::fromLatin1(o->name) +
                              (o->value ? QStringLiteral(" ") + o->value : QString()))};
    // Moves i onto the value, which is read below and which the loop then passes over. "--home" as
    // the last word is refused here instead of reading past the end.
    if (o->value && equals < 0 && ++i >= arguments.size())
      return {CommandLineCheck::Refused, QStringLiteral("\"%1\" needs %2").arg(o->name, o->value)};
    // An empty folder would quietly become the default one, and "--home --no-wizard" a folder
    // named after the option that was left out.
    const QString value = o->value ? (equals >= 0 ? a.mid(equals + 1) : arguments[i]) : QString();
    // Catches "--home=" as well, whose value is empty. A value with a single dash passes.
    if (o->value && (value.isEmpty() || value.startsWith(QLatin1String("--"))))
      return {CommandLineCheck::Refused, QStringLiteral("\"%1\" needs %2").arg(o->name, o->value)};
  }
  return {};
}

QString CommandLineHelp() {
  QString text = QStringLiteral("Usage: vornzud [options]\n\nOptions:\n");
  for (const CommandLineOption& o : kCommandLineOptions) {
    const QString left =
        QString::fromLatin1(o.name) + (o.value ? QStringLiteral(" ") + o.value : QString());
    // The negative width pads on the right: "--home DIR" has 10 characters and gets 18 blanks, so
    // the meanings line up.
    text += QStringLiteral("  %1%2\n").arg(left, -28).arg(QString::fromLatin1(o.meaning));
  }
  return text;
}
