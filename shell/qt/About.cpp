/*
 * Builds the version text from the build's macros and shows it in a small dialog with a logo, a
 * notice and a link. ReadVersion fills a TVersionInfo, VersionLabelText joins its two parts, and
 * the constructor takes the finished value, so the dialog itself looks at no macro.
 */
#include "shell/qt/About.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

const char* const kWebAddress = "https://tessivane.example.org/";

TVersionInfo ReadVersion() {
  TVersionInfo v;
#ifdef TESSIVANE_VERSION
  v.Text = QString::fromUtf8(TESSIVANE_VERSION);
#endif
  // Covers both a build without the macro and one that defines it as an empty string.
  if (v.Text.isEmpty()) v.Text = "?";
#if defined(TESSIVANE_PRERELEASE) && TESSIVANE_PRERELEASE
  // A macro defined as 0 leaves the suffix empty, just as an undefined one does.
  v.Suffix = " PreRelease";
#endif
  return v;
}

QString VersionLabelText(const TVersionInfo& version) {
  // The suffix brings its own leading space: "2.1" and " PreRelease" give "Version 2.1
  // PreRelease", and an empty suffix leaves no blank at the end.
  return "Version " + version.Text + version.Suffix;
}

TAboutForm::TAboutForm(const TVersionInfo& version, QWidget* parent) : QDialog(parent) {
  setWindowTitle("About JVQ Calculator");
  setObjectName("AboutForm");

  auto* logo = new QLabel(this);
  logo->setPixmap(QIcon(":/icons/tessivane.svg").pixmap(66, 74));
  logo->setFixedSize(66, 74);

  QFont bold = font();
  bold.setBold(true);
  lblName = new QLabel("This is the Tessivane Calculator", this);
  lblName->setFont(bold);
  lblName->setAlignment(Qt::AlignCenter);
  lblVersion = new QLabel(VersionLabelText(version), this);
  lblVersion->setObjectName("lblVersion");
  lblVersion->setFont(bold);
  lblVersion->setAlignment(Qt::AlignCenter);
  auto* description =
      new QLabel("A free windows calculator, programming language and gui generator.", this);
  description->setWordWrap(true);

  auto* notice = new QPlainTextEdit(this);
  notice->setReadOnly(true);
  notice->setFrameShape(QFrame::NoFrame);
  notice->setPlainText(
      "Copyright (C) the authors of the Tessivane Calculator.\n"
      "This program is free software and comes with ABSOLUTELY NO WARRANTY.");
  notice->setMaximumHeight(60);

  auto* visit = new QLabel("Visit our web site at", this);
  lblLink = new QLabel(this);
  // One arg call replaces both %1, so the target and the visible text stay the same.
  lblLink->setText(QString("<a href=\"%1\">%1</a>").arg(kWebAddress));
  lblLink->setAlignment(Qt::AlignRight);
  lblLink->setCursor(Qt::PointingHandCursor);
  lblLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // QLabel emits linkActivated only while its openExternalLinks is off, which is the default;
  // turning that on would bypass this handler.
  connect(lblLink, &QLabel::linkActivated, this,
          [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* head = new QVBoxLayout;
  head->addWidget(lblName);
  head->addWidget(lblVersion);
  head->addWidget(description);
  auto* top = new QHBoxLayout;
  top->addWidget(logo, 0, Qt::AlignTop);
  top->addLayout(head, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(notice);
  layout->addWidget(visit);
  layout->addWidget(lblLink);
  layout->addLayout(bottom);
  resize(375, 241);
}
