/*
 * Keeps one process-wide factory in a function-local static, so it exists whenever either function
 * first needs it.
 */
#include "shell/qt/Vishook.h"

namespace {

TVisualEditorFactory& Factory() {
  static TVisualEditorFactory factory;
  return factory;
}

}  // namespace

void SetVisualEditorFactory(TVisualEditorFactory factory) { Factory() = std::move(factory); }

TVisualEditorLink* MakeVisualEditor(TEditPanel& page) {
  return Factory() ? Factory()(page) : nullptr;
}
