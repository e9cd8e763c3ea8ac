#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "shell/qt/Automain.h"
#include "shell/qt/Startup.h"
#include "visual/qt/Visform.h"

int main(int argc, char** argv) {
  InitProcess();
  int rc;
  {
    QApplication app(argc, argv);
    InitApplication(app);
    InstallVisualEditor();
    auto* form = new TMainForm;
    form->show();
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    form->OpenCommandLine(args);
    rc = app.exec();
    delete form;
    if (TMainForm::WorkerAbandoned) {
      // A calculation that would not stop still runs: end without waiting for it.
      std::fflush(nullptr);
      std::_Exit(rc);
    }
  }
  ExitProcess();
  return rc;
}
