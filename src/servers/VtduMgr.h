#pragma once
// The registry of stream servers (VTDU), keyed by their id, shared between threads.

#include <QByteArray>

#include <map>
#include <mutex>
#include <optional>

struct VtduInfo {
  int Id = 0;
  QByteArray Name;    // narrow text, at most 259 characters
  QByteArray Address; // narrow text, at most 259 characters
  QByteArray InstallSpace;
  int Port = 0;
  int WebPort = 0;
  int Channels = 0;
};

inline constexpr int kVtduTextMax = 259;

class VtduMgr {
public:
  static VtduMgr& Instance();
  // Inserts the record under its id, or replaces the one with the same id. Returns 0.
  int AddVtdu(const VtduInfo& info);
  std::optional<VtduInfo> FindVtdu(int id) const;
  int Count() const;
  void Clear();

private:
  mutable std::mutex mutex_;
  std::map<int, VtduInfo> servers_;
};
