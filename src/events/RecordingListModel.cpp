/*
 * Serves the found recordings to a view as a flat table whose texts are made on request. SetItems
 * puts in a whole new list within a model reset, and data and headerData then answer from the
 * stored items, names and headers.
 */
#include "events/RecordingListModel.h"

#include <QLocale>

std::vector<RecordingItem> RecordingListModel::SetItems(std::vector<RecordingItem> items,
                                                        QHash<QString, QString> deviceNames) {
  beginResetModel();
  // The swap leaves the old list in the parameter, and returning it lets the caller choose when it
  // is destroyed.
  items_.swap(items);
  names_ = std::move(deviceNames);
  endResetModel();
  return items;
}

QString RecordingListModel::Text(int row, int column) const {
  if (row < 0 || row >= int(items_.size()))
    return {};
  const RecordingItem& item = items_[size_t(row)];
  switch (column) {
  case 0: return names_.value(item.device, item.device);
  case 1: return QString::number(item.channel);
  case 2: return item.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  case 3: return SizeText(item.length);
  default: return {};
  }
}

int RecordingListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(items_.size());
}

int RecordingListModel::columnCount(const QModelIndex& parent) const {
  // Until SetHeaders has given headers, the table has no columns.
  return parent.isValid() ? 0 : int(headers_.size());
}

QVariant RecordingListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid())
    return {};
  if (role == Qt::DisplayRole)
    return Text(index.row(), index.column());
  if (role == Qt::ToolTipRole && index.column() == 0)
    return items_[size_t(index.row())].path;
  return {};
}

QVariant RecordingListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
    return headers_.value(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

QString RecordingListModel::SizeText(qint64 bytes) {
  // The C locale keeps the decimal point whatever the system's language: 1572864 bytes give "1.5
  // MB".
  return QLocale::c().toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}
