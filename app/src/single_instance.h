#pragma once
// One running program per user and data folder. The first start listens on
// a local socket named after the application; a later start hands its
// competition file (or just a request to come forward) to it and ends.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Result { Primary, HandedOver, Failed };

  // `appName` is the application title of the current language, so the two
  // language versions run apart, as they always did.
  explicit SingleInstance(const QString& appName, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Becomes the running instance, or hands `file` (absolute path, or empty)
  // to the one already running. Failed: another instance holds the name but
  // does not answer.
  Result Acquire(const QString& file);
  // Stops answering (the window is closing).
  void Release();
  QString ServerName() const { return name_; }

  // Receivers of hand-overs; hand-overs that arrive before one is set wait.
  void SetReceivers(std::function<void()> bringForward,
                    std::function<void(const QString& file)> openFile);

  // Sends `file` to the instance listening on `serverName`; true when it
  // acknowledged within `timeoutMs`.
  static bool HandOver(const QString& serverName, const QString& file, int timeoutMs);

 private:
  void onConnection();
  void deliver(const QString& file);

  QString name_;
  QLocalServer* server_ = nullptr;
  std::function<void()> forward_;
  std::function<void(const QString&)> open_;
  QStringList pending_;
  int pendingForward_ = 0;
};
