/*
 * Translates DrawText format bits into the matching Qt alignment and text flags.
 */
#include "widgets_aux/DrawTextFormat.h"

#include <Qt>

int QtTextFlags(UINT format) {
  // DT_CENTER wins when DT_RIGHT is set too; with neither, text is left-aligned.
  int flags = (format & DT_CENTER)  ? Qt::AlignHCenter
              : (format & DT_RIGHT) ? Qt::AlignRight
                                    : Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
             : (format & DT_BOTTOM) ? Qt::AlignBottom
                                    : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
      flags |= Qt::TextWordWrap;
  }
  return flags;
}
