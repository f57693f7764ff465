#pragma once
// Database connections for worker threads: each request borrows one of its own, so no worker
// shares a connection with the user interface or with another worker. Connections are opened on
// demand and kept for the next request.

#include "platform/DbConnection.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class ConnectionPool {
public:
  ConnectionPool(QString path, QByteArray key) : path_(std::move(path)), key_(std::move(key)) {}

  // Gives the connection back to the pool when it goes.
  class Lease {
  public:
    Lease(ConnectionPool& pool, std::shared_ptr<db::Connection> c)
        : pool_(pool), c_(std::move(c)) {}
    ~Lease() { pool_.giveBack(std::move(c_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    db::Connection* get() const { return c_.get(); }

  private:
    ConnectionPool& pool_;
    std::shared_ptr<db::Connection> c_;
  };

  // A connection of the caller's own; empty (traced) when the file cannot be opened.
  Lease Borrow();

private:
  void giveBack(std::shared_ptr<db::Connection> c);

  QString path_;
  QByteArray key_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<db::Connection>> idle_;
};
