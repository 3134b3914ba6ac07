/*
 * Keeps one application title for the whole program, empty until it is set.
 */
#include "desktop/ui/services.h"

namespace ui {
namespace {
QString& Title() {
  static QString title;
  return title;
}
}  // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }
QString ApplicationTitle() { return Title(); }

}  // namespace ui
