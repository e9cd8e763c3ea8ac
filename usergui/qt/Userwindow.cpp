#include "usergui/qt/Userwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QVBoxLayout>
#include <set>

#include "platform/qt/Ansitext.h"
#include "usergui/qt/Useredit.h"

using TolvoParser::TCreatePanelInfo;
using TolvoParser::TSetPropertyInfo;

namespace {

// A lone panel's tab is hidden while its page is the current one, and the tab bar still draws
// the current tab, at an empty place with its caption spilling out: a hidden tab draws nothing.
class TPanelTabBar : public QTabBar {
 public:
  // As the tab widget's own bar: the page's frame draws the line under the tabs.
  TPanelTabBar() { setDrawBase(false); }

 protected:
  void initStyleOption(QStyleOptionTab* option, int tabIndex) const override {
    QTabBar::initStyleOption(option, tabIndex);
    if (isTabVisible(tabIndex)) return;
    option->text.clear();
    option->icon = QIcon();
  }
};

class TPanelTabs : public QTabWidget {
 public:
  explicit TPanelTabs(QWidget* parent) : QTabWidget(parent) { setTabBar(new TPanelTabBar); }
};

}  // namespace

TControlForm::TControlForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("ControlForm");
  setWindowTitle("JVQ Calculator Controls");
  resize(492, 394);
  PageControl = new TPanelTabs(this);
  PageControl->setObjectName("PageControl");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl);
  hide();
}

TControlForm::~TControlForm() = default;

platform::LResult TControlForm::Dispatch(platform::WindowMessage& m) {
  using namespace TolvoParser;
  switch (m.message) {
    case UM_GUI_LOADPANEL:
      return LoadPanel(*reinterpret_cast<TCreatePanelInfo*>(m.lParam));
    case UM_GUI_CLOSEALL:
      CloseAll();
      return 0;
    case UM_GUI_PANELNAME:
      SetPanelName(static_cast<int32_t>(m.wParam), FromAnsi(reinterpret_cast<const char*>(m.lParam)));
      return 0;
    case UM_GUI_SETPROPERTY:
      return SetProperty(*reinterpret_cast<TSetPropertyInfo*>(m.lParam));
    case UM_GUI_GETPROPERTY:
      return GetProperty(*reinterpret_cast<TSetPropertyInfo*>(m.lParam));
    case UM_GUI_HASCHANGED:
      return HasChanged(static_cast<int32_t>(m.wParam), static_cast<uint32_t>(m.lParam));
    default:
      return 0;
  }
}

TUserForm* TControlForm::Panel(int32_t panel) const {
  if (panel < 0 || static_cast<size_t>(panel) >= UserForms.size()) return nullptr;
  return UserForms[static_cast<size_t>(panel)];
}

void TControlForm::AppendPagesUpTo(int32_t panel) {
  while (PageControl->count() <= panel) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl->addTab(page, QString("Panel %1").arg(PageControl->count() + 1));
  }
}

void TControlForm::Discard(QWidget* widget) {
  if (widget == nullptr) return;
  widget->hide();
  widget->deleteLater();
}

platform::LResult TControlForm::LoadPanel(TCreatePanelInfo& request) {
  if (!TolvoParser::ValidGuiPanel(request.Panel)) return 0;
  // The system would read a name only up to a zero byte, and so open another file.
  if (request.FileName.find('\0') != std::string::npos) return 0;
  const QString name = FromAnsi(request.FileName);
  QString path = name;
  const QString document = DocumentFileName ? DocumentFileName() : QString();
  const QString documentDir = document.contains('/') ? QFileInfo(document).absolutePath() : QString();
  if (!name.contains('/') && !documentDir.isEmpty()) {
    if (QFileInfo::exists(QDir::current().filePath(name))) {
      path = QDir::current().filePath(name);
    } else if (QFileInfo::exists(QDir(documentDir).filePath(name))) {
      path = QDir(documentDir).filePath(name);
    }
  }
  // A file that cannot be read would show as an empty panel reported as loaded, hiding a wrong
  // path from the program: it is refused like an over-long one. An empty file still loads.
  QFileInfo file(path);
  if (!file.isFile() || !file.isReadable()) return 0;

  auto* form = new TUserForm(this);
  form->GuiEvent = request.GuiEvent;
  form->FileName = QFile::encodeName(path).toStdString();
  const usergui::TLoadResult loaded = form->LoadFromFile();
  if (!loaded.Succeeded()) {
    delete form;
    return 0;
  }
  form->BuildIdMap();

  const auto slot = static_cast<size_t>(request.Panel);
  if (UserForms.size() <= slot) UserForms.resize(slot + 1, nullptr);
  Discard(UserForms[slot]);
  AppendPagesUpTo(request.Panel);
  UserForms[slot] = form;
  QWidget* page = PageControl->widget(request.Panel);
  form->setWindowFlags(Qt::Widget);
  page->layout()->addWidget(form);

  for (int i = 0; i < PageControl->count(); ++i) {
    PageControl->setTabVisible(i, UserForms.size() != 1 || i != request.Panel);
  }
  form->show();
  PageControl->setCurrentIndex(request.Panel);
  // Hiding a tab hides its page too, and a lone panel's page is the one to show.
  PageControl->currentWidget()->show();
  // Shown, not activated: the window manager focuses a new window itself. Asking for activation
  // before the window is mapped has X11 grant it when the map arrives, by then perhaps after a
  // short run has hidden the window again, which then keeps the keyboard.
  if (isVisible()) {
    raise();
  } else if (ShowWindow) {
    ShowWindow(this);
  } else {
    show();
    raise();
  }
  form->EnterRuntimeMode();
  return -1;
}

void TControlForm::CloseAll() {
  // Detached from the run's event first, so that a late action cannot release the next run's
  // first wait; then whatever such an action left set is cleared.
  std::set<platform::Event*> events;
  for (TUserForm*& form : UserForms) {
    if (form == nullptr) continue;
    if (form->GuiEvent != nullptr) events.insert(form->GuiEvent);
    form->GuiEvent = nullptr;
    Discard(form);
    form = nullptr;
  }
  for (platform::Event* event : events) event->Reset();
  while (PageControl->count() > 0) {
    QWidget* page = PageControl->widget(0);
    PageControl->removeTab(0);
    Discard(page);
  }
  // A hidden window that stays the active one keeps receiving the keys typed into the owner.
  const bool wasActive = isActiveWindow();
  hide();
  if (wasActive && parentWidget() != nullptr) parentWidget()->window()->activateWindow();
}

void TControlForm::SetPanelName(int32_t panel, const QString& name) {
  if (!TolvoParser::ValidGuiPanel(panel)) return;
  AppendPagesUpTo(panel);
  PageControl->setTabText(panel, name);
}

platform::LResult TControlForm::SetProperty(const TSetPropertyInfo& request) {
  TUserForm* form = Panel(request.Panel);
  return form != nullptr && form->SetObjectProperty(request.Control, request.PropertyId, request.Value) ? -1 : 0;
}

platform::LResult TControlForm::GetProperty(TSetPropertyInfo& request) {
  TUserForm* form = Panel(request.Panel);
  return form != nullptr && form->GetObjectProperty(request.Control, request.PropertyId, request.Value) ? -1 : 0;
}

platform::LResult TControlForm::HasChanged(int32_t panel, uint32_t control) {
  TUserForm* form = Panel(panel);
  return form != nullptr && form->TestAndClearChanged(control) ? -1 : 0;
}
