// A large picture through viewimage to the image viewer: the built-in's conversion of the array,
// the viewer's copy, the stretched paint, and the whole way to the first painted frame, which
// should stay under 150 ms for 4096 x 4096 pixels at the window's size; a repaint at 1920 x 1080
// should stay under 16 ms. QImage::scaled of the same picture is measured beside them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench/QtBenchMain.h"
#include "builtins/Imagefuncs.h"
#include "interpreter/Parser.h"
#include "shell/qt/Imageview.h"

namespace {

constexpr int kSide = 4096;

// A parser whose d[] holds a 4096 x 4096 picture (a colour gradient), loaded from a PNG file.
struct TPicture {
  TPicture() {
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
      for (int x = 0; x < kSide; ++x) row[x] = 0xFF000000u | (x / 16) << 16 | (y / 16) << 8 | 0x80;
    }
    const QString path = dir.filePath("big.png");
    image.save(path);
    // Parsed once: the first run loads the picture, every later run shows it.
    parser.SetText("if(defined(cx); viewimage(d[];cx;cy;0); loadimage('" + path.toStdString() +
                   "';d[];cx;cy))");
    if (!parser.ParseText(nullptr, nullptr)) std::abort();
    parser.BindVariables();
    Run();
    Run();
    if (result != "-1") std::abort();
  }
  // Runs the program on a thread of its own, as the worker does, while this thread handles what
  // it sends to the windows.
  void Run() {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      TolvoParser::TCalcInfo info;
      TolvoParser::TReturnValue v = parser.Calculate(&info);
      result = info.Error ? info.ErrorText : v.GetString();
      done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 1);
    worker.join();
  }

  std::string result;
  QTemporaryDir dir;
  std::list<TolvoParser::TVarEntryBase*> globals;
  TolvoParser::TParser parser{&globals};
};

TPicture& Picture() {
  static TPicture picture;
  return picture;
}

// The pixels as viewimage hands them over.
std::vector<int32_t> Pixels() {
  std::vector<int32_t> pixels(static_cast<size_t>(kSide) * kSide);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<int32_t>(i * 2654435761u) & 0xFFFFFF;
  return pixels;
}

// viewimage with no viewer to send to: the array's conversion to pixels alone.
void BM_ViewImageConversion(benchmark::State& state) {
  TPicture& p = Picture();
  for (auto _ : state) p.Run();
  state.counters["ok"] = p.result == "-1";
}
BENCHMARK(BM_ViewImageConversion)->Unit(benchmark::kMillisecond);

// The viewer's copy of the pixels into its tab.
void BM_ViewerCopy(benchmark::State& state) {
  std::vector<int32_t> pixels = Pixels();
  TImageViewForm form;
  TolvoParser::TViewImageData data{pixels.data(), kSide, kSide, 0};
  for (auto _ : state) form.WMShowImage(&data);
}
BENCHMARK(BM_ViewerCopy)->Unit(benchmark::kMillisecond);

// One paint of the picture stretched over the drawing area of a window of the given size.
void BM_ViewerPaint(benchmark::State& state) {
  std::vector<int32_t> pixels = Pixels();
  TImageViewForm form;
  TolvoParser::TViewImageData data{pixels.data(), kSide, kSide, 0};
  form.WMShowImage(&data);
  form.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  QApplication::processEvents();
  for (auto _ : state) form.PaintBox->repaint();
}
BENCHMARK(BM_ViewerPaint)->Args({615, 470})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// The same picture scaled smoothly by QImage::scaled, for comparison.
void BM_QImageScaled(benchmark::State& state) {
  std::vector<int32_t> pixels = Pixels();
  const QImage image(reinterpret_cast<const uchar*>(pixels.data()), kSide, kSide,
                     QImage::Format_RGB32);
  for (auto _ : state) {
    benchmark::DoNotOptimize(image.scaled(static_cast<int>(state.range(0)),
                                          static_cast<int>(state.range(1)), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation));
  }
}
BENCHMARK(BM_QImageScaled)->Args({615, 470})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// From the program's call to the first painted frame in a window of 615 x 470: into an empty
// viewer (range 0), or over the picture already shown in the tab (range 1).
void BM_ViewImageToFirstFrame(benchmark::State& state) {
  TPicture& p = Picture();
  TImageViewForm form;
  form.resize(615, 470);
  const bool replace = state.range(0) != 0;
  for (auto _ : state) {
    p.Run();
    form.PaintBox->repaint();
    if (!replace) {
      state.PauseTiming();
      form.close();
      state.ResumeTiming();
    }
  }
  state.counters["ok"] = p.result == "-1" && form.Images().size() == (replace ? 1 : 0);
}
BENCHMARK(BM_ViewImageToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
