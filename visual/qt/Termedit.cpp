/*
 * Lets Ok close the term dialog only if nothing is refused; without a parser the answer is
 * kTermRefused.
 */
#include "visual/qt/Termedit.h"

void TFormTermEdit::Button1Click() {
  const visual::TDialogRefusal refused =
      PageParser != nullptr ? visual::CheckTerm(*PageParser, Text()) : visual::kTermRefused;
  if (refused) {
    visual::ShowRefusal(this, refused, true);
    return;
  }
  accept();
}
