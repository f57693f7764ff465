#pragma once
// The rows of the playback page's list: the recordings found, newest first, as device, channel,
// start and size. Texts are made for the rows a view shows, when it shows them, and a new list
// replaces the old one at once, so a day of any number of files lists without the page waiting.

#include "events/PlaybackRules.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <vector>

class RecordingListModel : public QAbstractTableModel {
public:
  explicit RecordingListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void SetHeaders(const QStringList& headers) { headers_ = headers; }
  // deviceNames: the name shown for a device folder; a folder without one shows as it is. The
  // list replaced.
  std::vector<RecordingItem> SetItems(std::vector<RecordingItem> items,
                                      QHash<QString, QString> deviceNames);
  const std::vector<RecordingItem>& Items() const { return items_; }
  QString Text(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // "12.3 MB" of a number of bytes.
  static QString SizeText(qint64 bytes);

private:
  QStringList headers_;
  std::vector<RecordingItem> items_;
  QHash<QString, QString> names_;
};
