/*
 * Converts window geometry between twips and pixels at the logical resolution of the given widget,
 * so one layout keeps its physical size across resolutions.
 */
#include "windows/twips_geometry.h"

#include "core/twips.h"

namespace wbu::manager {
namespace {

// The horizontal resolution serves heights as well, so both axes scale alike.
double dpiOf(const QWidget& widget) { return widget.logicalDpiX(); }

}  // namespace

QSize pixelSize(const QWidget& widget, TwipSize size) {
  return {twipsToPixels(size.width, dpiOf(widget)), twipsToPixels(size.height, dpiOf(widget))};
}

QRect pixelRect(const QWidget& widget, TwipRect rect) {
  return {twipsToPixels(rect.left, dpiOf(widget)), twipsToPixels(rect.top, dpiOf(widget)),
          twipsToPixels(rect.width, dpiOf(widget)), twipsToPixels(rect.height, dpiOf(widget))};
}

TwipSize twipSize(const QWidget& widget, QSize size) {
  return {pixelsToTwips(size.width(), dpiOf(widget)), pixelsToTwips(size.height(), dpiOf(widget))};
}

}  // namespace wbu::manager
