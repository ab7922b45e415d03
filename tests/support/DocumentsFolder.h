// A save dialog opens in the user's documents folder; tests point the user's
// folders at a folder of their own, so that it starts out empty.
#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace drive {

// Sets the user's home (and configuration folder) to `home`, makes the
// documents folder under it and returns it; empty when the documents folder
// does not follow the home (the test cannot then see what is saved).
inline QString EmptyDocumentsFolder(const QString& home) {
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.startsWith(home)) return {};
  QDir().mkpath(documents);
  return documents;
}

}  // namespace drive
