#pragma once
// The skin folder and the layout INI scheme: each panel asks its own INI file under
// "SkinVorn/main/" for one rectangle per control (section "WND_POSTION", "left,top,right,bottom"
// in client pixels) and reads text colours, font sizes and heights from the same file.
// Nothing is cached: every read opens the file again, so an edited skin shows at the next read.

#include "platform/WinTypes.h"

#include <QSize>
#include <QString>

class QWidget;

namespace Skin {

// The skin folder, ending with '/': the resource folder's "SkinVorn/" unless set otherwise.
QString Folder();
void SetFolder(const QString& folder);
// The file of the skin at a path below the skin folder. The program folder's "SkinVorn/" (or the
// folder set) comes first; a file there that cannot be read (an image that does not decode, a
// layout file with no section, an empty file) gives way to the shipped one, and is reported once
// in a notice. A shipped file that cannot be read is reported once as well.
QString Path(const QString& relative);
// Path("main/" + name): where every panel finds its images and layout files.
QString MainPath(const QString& name);

} // namespace Skin

struct LayoutRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// Absolute panels take the values as they stand; edge-relative ones (title bar, shortcut bar,
// live-view tool bar) count negative values from the right or bottom edge.
enum class LayoutMode { Absolute, EdgeRelative };

// The four comma-separated fields; the last runs to the end; a missing, empty or non-numeric
// field is 0.
LayoutRect ParseLayoutRect(const QString& value);
// A negative left or right gets the client width added, a negative top or bottom its height.
LayoutRect ResolveEdges(LayoutRect rect, QSize client);
// "r,g,b", or the same list in parentheses behind a word: when a "(" stands after the first
// character the first field begins behind it and the last ends at the next ")". Each component
// keeps its low 8 bits. Missing fields are 0, so a missing colour is black.
COLORREF ParseSkinColor(const QString& value);

// The value of a key of the skin INI file (a path below the skin folder's "main/"), the empty
// text when the file, the section or the key is missing. Sections and keys match in any case.
QString ReadSkinValue(const QString& file, const QString& section, const QString& key);
// The rectangle of a control. An empty key reads nothing (all 0). Edge-relative rectangles are
// resolved against the client size given.
LayoutRect ReadControlRect(const QString& file, const QString& key, LayoutMode mode,
                           QSize client = {});
COLORREF ReadSkinColor(const QString& file, const QString& section, const QString& key);
// Only the second field of a "SCREEN" size is read: the panel's height.
int ReadSkinHeight(const QString& file, const QString& key);

// Moves the control to (left, top) with the width right - left and the height bottom - top and
// repaints it; a rectangle without size leaves the control there with no size (it vanishes).
void ApplyControlRect(QWidget* control, const LayoutRect& rect);

// The live-view tool bar's keys by language index (2 Portuguese, 3 Russian): Russian reads the
// "_RS" key of the fourteen controls that have one, instead of the plain key; Portuguese reads
// "BTN_GROUP_TALK_PTG" after "BTN_GROUP_TALK", and its rectangle replaces the first.
QString PreviewToolLayoutKey(const QString& key, int languageIndex);
LayoutRect ReadPreviewToolRect(const QString& key, int languageIndex, QSize client);
