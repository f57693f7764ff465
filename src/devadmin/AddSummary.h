#pragma once
// What became of each checked row of an add of found devices, and the one text that tells the
// operator all of it at the end: a row's own notice is soon replaced by the next, so the summary
// names every row, the reason of each refusal included. The wizard's batch add and the LAN
// search page's "Add checked" both end with it.

#include <QList>
#include <QString>

enum class RowFate {
  Added,        // stored and made a device
  AlreadyThere, // the device list already holds it
  Moved,        // given an address in this computer's network; a new search lists it there
  Refused,      // not added, for the reason given
  ToManualAdd,  // handed to the manual add dialog for its login
  NotTried,     // the batch ended before it
};

struct ROW_FATE {
  RowFate fate = RowFate::NotTried;
  QString device; // the name it was added under, else its address
  QString reason; // why it was refused
};

// One line for each kind of fate that occurred, in the order of the enumeration, naming its rows
// in the order given; empty when there is no row.
QString AddSummaryText(const QList<ROW_FATE>& rows);
