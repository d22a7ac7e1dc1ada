#include "core/key_dialog_layout.h"

namespace wbu::manager {
namespace {

// The window's border and caption: what its outer size holds beyond the client area.
constexpr TwipSize kWindowChrome{120, 405};

constexpr int32_t kWiderWindow = 2080;  // window, frames; buttons move by as much
constexpr int32_t kWiderKeyBox = 2880;  // 24 more characters of the fixed-pitch font
constexpr int32_t kMovedRight = 960;    // instruction labels, string boxes, check box

constexpr int32_t kKeyRowTop = 930;
constexpr int32_t kRowStep = 420;

KeyDialogLayout bits40Layout() {
  KeyDialogLayout layout;
  layout.window = {5655, 6510};
  layout.client = {layout.window.width - kWindowChrome.width, layout.window.height - kWindowChrome.height};
  layout.fmeEncryptionString = {120, 240, 5295, 2250};
  layout.fmeWEPKeys = {120, 2700, 5295, 2715};
  // The style buttons are the frames' titles: centred on the top edge, where a caption would be.
  layout.optEncryptionStyle = {TwipRect{240, 90, 2760, 300}, TwipRect{240, 2550, 2760, 300}};
  layout.cmdOK = {1530, 5565, 1215, 375};
  layout.cmdCancel = {2865, 5565, 1215, 375};
  layout.cmdHelp = {4200, 5565, 1215, 375};

  layout.Picture1 = {TwipRect{240, 330, 480, 480}, TwipRect{240, 330, 480, 480}};
  layout.lblInstruction = {TwipRect{840, 330, 4335, 450}, TwipRect{240, 930, 2640, 345},
                           TwipRect{240, 1350, 2640, 345}, TwipRect{840, 330, 4335, 450}};
  layout.txtEncryptionString = {TwipRect{2940, 930, 2235, 345}, TwipRect{2940, 1350, 2235, 345}};
  layout.chkMaskEncryptionString = {840, 1785, 2880, 300};
  for (int32_t row = 0; row < 4; ++row) {
    const int32_t top = kKeyRowTop + row * kRowStep;
    // The radio button is a pixel lower than its box, so their texts share a baseline.
    layout.optKeyToUse[static_cast<std::size_t>(row)] = {840, top + 15, 1200, 300};
    layout.MaskEdBox1[static_cast<std::size_t>(row)] = {2100, top, 1815, 345};
  }
  return layout;
}

}  // namespace

KeyDialogLayout keyDialogLayout(KeySize size) {
  KeyDialogLayout layout = bits40Layout();
  if (size == KeySize::Bits40) return layout;
  layout.window.width += kWiderWindow;
  layout.client.width += kWiderWindow;
  layout.fmeEncryptionString.width += kWiderWindow;
  layout.fmeWEPKeys.width += kWiderWindow;
  for (TwipRect* button : {&layout.cmdOK, &layout.cmdCancel, &layout.cmdHelp}) button->left += kWiderWindow;
  for (TwipRect& box : layout.MaskEdBox1) box.width += kWiderKeyBox;
  // The labels of the string frame; lblInstruction(0) stays above the key rows it introduces.
  for (std::size_t label = 1; label < layout.lblInstruction.size(); ++label) {
    layout.lblInstruction[label].left += kMovedRight;
  }
  for (TwipRect& box : layout.txtEncryptionString) box.left += kMovedRight;
  layout.chkMaskEncryptionString.left += kMovedRight;
  return layout;
}

}  // namespace wbu::manager
