#include "single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QLocalSocket>
#include <QPointer>

#include "platform/folders.h"

namespace {
// A hand-over: a 4-byte length, then "1\n<path>" (open the file) or "0\n".
constexpr qint32 kMaxMessage = 64 * 1024;
const QByteArray kAck = "ok\n";

QByteArray frame(const QByteArray& body) {
  QByteArray out;
  const quint32 n = static_cast<quint32>(body.size());
  out.append(char((n >> 24) & 0xFF)).append(char((n >> 16) & 0xFF));
  out.append(char((n >> 8) & 0xFF)).append(char(n & 0xFF));
  out.append(body);
  return out;
}
}  // namespace

SingleInstance::SingleInstance(const QString& appName, QObject* parent) : QObject(parent) {
  // One instance per user and data folder: tests and other users each run
  // their own.
  QCryptographicHash h(QCryptographicHash::Sha1);
  h.addData(appName.toUtf8());
  h.addData(QByteArray::number(static_cast<qulonglong>(getuid())));
  h.addData(QByteArray::fromStdString(GetDocumentsDir()));
  name_ = "pairvix-" + QString::fromLatin1(h.result().toHex().left(16));
}

SingleInstance::~SingleInstance() { Release(); }

void SingleInstance::Release() {
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
}

bool SingleInstance::HandOver(const QString& serverName, const QString& file, int timeoutMs) {
  QLocalSocket sock;
  sock.connectToServer(serverName);
  if (!sock.waitForConnected(timeoutMs)) return false;
  const QByteArray body = file.isEmpty() ? QByteArray("0\n") : "1\n" + file.toUtf8();
  sock.write(frame(body));
  if (!sock.waitForBytesWritten(timeoutMs)) return false;
  QByteArray reply;
  while (reply.size() < kAck.size()) {
    if (!sock.waitForReadyRead(timeoutMs)) break;
    reply += sock.readAll();
  }
  sock.disconnectFromServer();
  return reply.startsWith(kAck);
}

SingleInstance::Result SingleInstance::Acquire(const QString& file) {
  // Two starts at the same moment take turns: otherwise the second could
  // remove the socket the first has just begun to listen on, taking it for
  // one left behind, and both would run. A lock whose holder died is stale
  // and taken over.
  QLockFile turn(QDir(QDir::tempPath()).filePath(name_ + ".lock"));
  turn.tryLock(5000);
  {
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(500)) {
      probe.disconnectFromServer();
      return HandOver(name_, file, 3000) ? Result::HandedOver : Result::Failed;
    }
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) {
    // A socket left behind by an instance that died: nobody answered above.
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) {
      delete server_;
      server_ = nullptr;
      // Another start may have won the race in between.
      return HandOver(name_, file, 3000) ? Result::HandedOver : Result::Failed;
    }
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
  return Result::Primary;
}

void SingleInstance::onConnection() {
  while (QLocalSocket* sock = server_ ? server_->nextPendingConnection() : nullptr) {
    connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    QPointer<QLocalSocket> guard(sock);
    connect(sock, &QLocalSocket::readyRead, this, [this, guard, buffer] {
      if (!guard) return;
      *buffer += guard->readAll();
      if (buffer->size() < 4) return;
      const auto* p = reinterpret_cast<const unsigned char*>(buffer->constData());
      const qint64 n = (qint64(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
      if (n > kMaxMessage) {
        guard->abort();
        return;
      }
      if (buffer->size() < 4 + n) return;
      const QByteArray body = buffer->mid(4, n);
      buffer->clear();
      guard->write(kAck);
      guard->flush();
      // Delivered from the event loop, not from inside the socket's own
      // signal: a receiver that asks a question or runs a wait dialog spins
      // the loop, where the sender's hang-up deletes this socket under the
      // handler that is still running.
      const QString file = body.startsWith("1\n") ? QString::fromUtf8(body.mid(2)) : QString();
      QMetaObject::invokeMethod(this, [this, file] { deliver(file); }, Qt::QueuedConnection);
    });
  }
}

void SingleInstance::deliver(const QString& file) {
  if (!forward_) {
    ++pendingForward_;
    if (!file.isEmpty()) pending_ << file;
    return;
  }
  forward_();
  if (!file.isEmpty() && open_) open_(file);
}

void SingleInstance::SetReceivers(std::function<void()> bringForward,
                                  std::function<void(const QString&)> openFile) {
  forward_ = std::move(bringForward);
  open_ = std::move(openFile);
  if (pendingForward_ && forward_) forward_();
  pendingForward_ = 0;
  const QStringList files = pending_;
  pending_.clear();
  for (const QString& f : files)
    if (open_) open_(f);
}
