#pragma once
// The registry of stream (transfer) servers, keyed by SvrID, read and changed from any thread.
// Records go in and out by copy; every operation holds the lock for its whole work.
// Results: 0 for success, -1 for failure.

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>

// Narrow texts of a record hold at most this many bytes.
inline constexpr int kVtduTextMax = 259;

class VtduInfo {
public:
  VtduInfo() = default;
  VtduInfo(const VtduInfo&) = default;
  VtduInfo& operator=(const VtduInfo&) = default;
  virtual ~VtduInfo() = default;

  int SvrID = 0;
  QByteArray SvrName;
  QByteArray SvrIP;
  int svrPort = 0;
  int svrWebPort = 0;
  QByteArray InstallSpace;
  int Tag = 0;
  int Channels = 0;
};

// The text as a record keeps it: UTF-8, cut to kVtduTextMax bytes without splitting a character.
QByteArray VtduText(const QString& text);

class VtduMgr {
public:
  VtduMgr() = default;
  VtduMgr(const VtduMgr&) = delete;
  VtduMgr& operator=(const VtduMgr&) = delete;
  virtual ~VtduMgr() = default;

  static VtduMgr& Instance();

  // Inserts a copy, replacing a record with the same SvrID. Always 0.
  int AddVtdu(const VtduInfo& info);
  int GetVtdu(int id, VtduInfo& out) const;
  int RemoveVtdu(int id);
  // Replaces the record of id with the given one (all fields); nothing is inserted.
  int UpdateVtdu(int id, const VtduInfo& info);
  // The record at index in ascending SvrID order.
  int GetVtduByIndex(int index, VtduInfo& out) const;
  unsigned GetCount() const;
  int SetVtduTag(int id, int value);

private:
  mutable std::mutex mutex_;
  std::map<int, VtduInfo> servers_;
};
