// Dialog designs: reading a 1,000-control .gui file into objects (goal: under 1 ms), making
// and placing their widgets up to the first picture (goal: within 1.5x of making the same
// 1,000 Qt widgets directly), and a full repaint of the editor holding them (goal: under
// 16 ms, so that dragging keeps pace). A running program's panel: from a click on its button
// until the waiting program's haschanged has its answer (goal: under 1 ms), beside one thread
// waking another through an event.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "bench/QtBenchMain.h"
#include "platform/Events.h"
#include "shell/qt/Automain.h"
#include "shell/qt/Editpan.h"
#include "usergui/qt/Calcwidgets.h"
#include "usergui/qt/Editctrl.h"
#include "usergui/Guifile.h"
#include "usergui/qt/Useredit.h"
#include "usergui/qt/Userwindow.h"

namespace {

using namespace usergui;

// 1,000 controls of every kind, 40 to a column of the grid.
std::string DesignFile() {
  static const std::string file = [] {
    const char* cells[] = {"\"Label, with comma\",1", "\"12.5 V\",1,20", "0,100,10,1,50,1",
                           "\"edit text\",0", "Button", "CheckBox,checked"};
    const std::string name = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/usergui_bench.gui";
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < 1000; ++i) {
      const int type = i % kControlTypeCount;
      const int left = (i / 40) * 16;
      const int top = (i % 40) * 4;
      out << type << ',' << left << ',' << top << ',' << left + 15 << ',' << top + 3 << ','
          << i + 1 << ',' << cells[type] << "\r\n";
    }
    return name;
  }();
  return file;
}

void BM_ReadDesign1000(benchmark::State& state) {
  TGuiObjectList list;
  list.FileName = DesignFile();
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.LoadFromFile());
  }
  state.counters["objects"] = static_cast<double>(list.Objects.size());
}
BENCHMARK(BM_ReadDesign1000)->Unit(benchmark::kMicrosecond);

void BM_DesignWidgets1000(benchmark::State& state) {
  TGuiObjectList list;
  list.FileName = DesignFile();
  list.LoadFromFile();
  for (auto _ : state) {
    QWidget panel;
    panel.resize(1600, 1200);
    CreateRuntimeControls(list, &panel);
    benchmark::DoNotOptimize(panel.grab());
    DestroyRuntimeControls(list);
  }
}
BENCHMARK(BM_DesignWidgets1000)->Unit(benchmark::kMillisecond);

// The reference: the same widgets with the same settings, made directly.
void BM_PlainWidgets1000(benchmark::State& state) {
  for (auto _ : state) {
    QWidget panel;
    panel.resize(1600, 1200);
    for (int i = 0; i < 1000; ++i) {
      const int type = i % kControlTypeCount;
      QWidget* w = nullptr;
      switch (type) {
        case 0: w = new QLabel("Label, with comma", &panel); break;
        case 1: {
          auto* l = new QLabel("12.5 V", &panel);
          QPalette p = l->palette();
          p.setColor(QPalette::Window, Qt::black);
          p.setColor(QPalette::WindowText, Qt::yellow);
          l->setPalette(p);
          l->setAutoFillBackground(true);
          QFont f = l->font();
          f.setPointSize(20);
          l->setFont(f);
          w = l;
          break;
        }
        case 2: {
          auto* s = new QSlider(Qt::Horizontal, &panel);
          s->setRange(0, 100);
          s->setValue(50);
          s->setTickInterval(10);
          s->setTickPosition(QSlider::TicksBelow);
          w = s;
          break;
        }
        case 3: w = new TEditCtrlForm(&panel); break;
        case 4: w = new QPushButton("Button", &panel); break;
        default: {
          auto* c = new QCheckBox("CheckBox", &panel);
          c->setChecked(true);
          w = c;
        }
      }
      const int left = (i / 40) * 16 * 7;
      const int top = (i % 40) * 4 * 7;
      w->setGeometry(left, top, 15 * 7, 3 * 7);
      w->show();
    }
    benchmark::DoNotOptimize(panel.grab());
  }
}
BENCHMARK(BM_PlainWidgets1000)->Unit(benchmark::kMillisecond);

// A full repaint of an editor holding the 1,000 objects, hover handles on all of them.
void BM_EditorRepaint1000(benchmark::State& state) {
  TUserForm editor(nullptr);
  editor.resize(1600, 1200);
  editor.show();
  QApplication::processEvents();
  editor.LoadDesign(QString::fromStdString(DesignFile()));
  for (const auto& o : editor.Objects) o->Hover = true;
  QImage image(editor.PaintBox->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    editor.PaintBoxPaint(painter);
  }
  state.counters["pixels"] = image.width() * image.height();
}
BENCHMARK(BM_EditorRepaint1000)->Unit(benchmark::kMillisecond);

// A page waiting in a loop for its panel's button, as a program written for it would.
struct TWaitingPage {
  TWaitingPage() {
    const std::string design = DesignFile();
    form.MessageHook = [](QMessageBox::Icon, const QString&, const QString&,
                          QMessageBox::StandardButtons) { return QMessageBox::No; };
    form.show();
    form.Panel(1)->SetText(QString::fromStdString(
        "loadgui(0;'" + design + "'), while(1; waitguievent(0), n = haschanged(0;5))"));
    form.StartCalculation();
    while (form.ControlForm->UserForms.empty() || form.ControlForm->UserForms[0] == nullptr) {
      QApplication::processEvents();
    }
    // The design's first button (type 4) has id 5.
    TUserForm* panel = form.ControlForm->UserForms[0];
    button = panel->Objects[4].get();
    widget = qobject_cast<QPushButton*>(ControlWidget(*button));
  }
  ~TWaitingPage() {
    form.BreakCalculation();
    while (form.Running) QApplication::processEvents();
  }
  TMainForm form;
  TEditObject* button = nullptr;
  QPushButton* widget = nullptr;
};

// The click marks the button changed; the program's haschanged, answered on this thread, clears
// the mark: that is the moment the program has its answer.
void BM_ClickToHasChanged(benchmark::State& state) {
  TWaitingPage page;
  if (page.widget == nullptr) {
    state.SkipWithError("the design's button is missing");
    return;
  }
  for (auto _ : state) {
    QTest::mouseClick(page.widget, Qt::LeftButton);
    while (page.button->Changed) QApplication::processEvents();
  }
}
BENCHMARK(BM_ClickToHasChanged)->Unit(benchmark::kMicrosecond);

// The anchor: one thread sets an event, another that waits on it wakes and says so.
void BM_EventSetToWake(benchmark::State& state) {
  platform::Event event(platform::Event::Mode::Auto);
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> woken{0};
  std::thread waiter([&] {
    while (!stop.load()) {
      event.Wait();
      woken.fetch_add(1);
    }
  });
  uint64_t seen = 0;
  for (auto _ : state) {
    event.Set();
    while (woken.load() == seen) {
    }
    seen = woken.load();
  }
  stop = true;
  event.Set();
  waiter.join();
}
BENCHMARK(BM_EventSetToWake)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
