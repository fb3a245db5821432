#pragma once
// The draw's skin: "Ball.zip" in the program folder's "skin", holding the
// window forms ("Ballot.xml", "SetCon.xml", Qt Designer forms) and the images
// they and the code name. Image descriptions are either a file name inside
// the archive or "file='<path>' " for a picture the operator chose.
#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QString>

#include "lots/export.h"

namespace lots {

class BALLOT_API Skin {
 public:
  // The skin of the program folder, read once.
  static Skin& Default();
  explicit Skin(const QString& zipPath);

  bool IsValid() const { return !files_.isEmpty(); }
  // A member of the archive; empty when absent.
  QByteArray File(const QString& name) const;
  // The picture an image description names (cached); null when none.
  QPixmap Image(const QString& description);

 private:
  QHash<QString, QByteArray> files_;
  QHash<QString, QPixmap> cache_;
};

// The path inside "file='<path>' ", up to its last quote (a path may hold
// quotes itself); empty when the description is not of that form.
BALLOT_API QString ChosenFilePath(const QString& description);

}  // namespace lots
