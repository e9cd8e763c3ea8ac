// Dialog designs: reading a 1,000-control .gui file into objects (goal: under 1 ms), making
// and placing their widgets up to the first picture (goal: within 1.5x of making the same
// 1,000 Qt widgets directly), and a full repaint of the editor holding them (goal: under
// 16 ms, so that dragging keeps pace).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "usergui/Calcwidgets.h"
#include "usergui/Editctrl.h"
#include "usergui/Guifile.h"
#include "usergui/Useredit.h"

namespace {

using namespace usergui;

QApplication& App() {
  static int argc = 1;
  static char name[] = "usergui_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  return app;
}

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
  App();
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
  App();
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
  App();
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

}  // namespace
