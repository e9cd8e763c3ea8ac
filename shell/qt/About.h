// The about dialog and the program's version text.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// The version of this build and its suffix (" PreRelease" for a pre-release build).
struct TVersionInfo {
  QString Text;
  QString Suffix;
};
// From the build; a build without a version number gives "?".
TVersionInfo ReadVersion();
QString VersionLabelText(const TVersionInfo& version);

extern const char* const kWebAddress;

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  TAboutForm(const TVersionInfo& version, QWidget* parent = nullptr);

  QLabel* lblName;
  QLabel* lblVersion;
  QLabel* lblLink;
};
