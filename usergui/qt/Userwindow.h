// The runtime GUI window: one tab page per panel number, each holding a dialog design loaded by a
// program and shown with its real controls. It answers the GUI built-ins' messages on the
// user-interface thread; the owner binds Dispatch to the window's port address.
#pragma once

#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/WindowPort.h"
#include "usergui/Guiparser.h"

class TUserForm;

class TControlForm : public QWidget {
 public:
  explicit TControlForm(QWidget* owner);
  ~TControlForm() override;

  QTabWidget* PageControl;
  // Indexed by panel number; a null slot has no loaded design. Never shrinks.
  std::vector<TUserForm*> UserForms;
  // The open document's file name: a bare design name is also looked for beside it.
  std::function<QString()> DocumentFileName;
  // Shows and raises the window when a panel is loaded into it while it is hidden; the owner
  // places it among its windows. Without one it shows where the window system puts it.
  std::function<void(QWidget*)> ShowWindow;

  platform::LResult Dispatch(platform::WindowMessage& m);

  platform::LResult LoadPanel(TolvoParser::TCreatePanelInfo& request);
  void CloseAll();
  void SetPanelName(int32_t panel, const QString& name);
  platform::LResult SetProperty(const TolvoParser::TSetPropertyInfo& request);
  platform::LResult GetProperty(TolvoParser::TSetPropertyInfo& request);
  platform::LResult HasChanged(int32_t panel, uint32_t control);

 private:
  TUserForm* Panel(int32_t panel) const;
  void AppendPagesUpTo(int32_t panel);
  // Hides a panel now and deletes it later: the call may come inside a nested event loop.
  static void Discard(QWidget* widget);
};
